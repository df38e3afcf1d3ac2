/*
 * Feeds tempo maps and bar signatures from a simulated host into the timelines and compares the
 * resulting beat and bar times, in seconds, with values worked out by hand. The fixture registers
 * a context and updates the timelines within one document run, so a record exists when its timing
 * is copied afterwards. An update that names a context takes over its content; one without a
 * context lets the horizon grow with the regions. The last test feeds in missing, zero, negative
 * and extreme content and expects an empty grid, a 4/4 grid or a bounded number of beats.
 */
#include "app/plugin/document/MusicalContextTimelines.h"

#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

/** A plain host document with one musical context, driven from the simulated host's thread. */
struct Timelines : ::testing::Test
{
    // The update names the context in the same run that registers it, so its record is already
    // built when this returns. An empty optional stands for content the host does not offer.
    HostMusicalContext& addContext (std::optional<std::vector<HostTempoEntry>> tempos,
                                    std::optional<std::vector<HostBarSignature>> signatures)
    {
        auto& context = host.addMusicalContext ("context", std::move (tempos), std::move (signatures));
        document.run ([&] (HostDocumentController& c)
        {
            c.addMusicalContext (context);
            timelines.update (c, c.getMusicalContextAccess(), &context);
        });
        return context;
    }

    /** A region on a new sequence of the context, then an update without a context. */
    void addRegionEndingAt (HostMusicalContext& context, double end)
    {
        auto& source = host.addAudioSource ("source " + juce::String (++count), 48000.0, { { 0.0f } });
        auto& sequence = host.addRegionSequence ("sequence", count, &context);
        document.run ([&] (HostDocumentController& c)
        {
            // The source is registered before a modification is made from it, and the sequence
            // before the region that lies on it. An end of 100 gives a region from 99 s to 100 s.
            c.addAudioSource (source);
            auto& modification = c.createAudioModification (source, "modification " + juce::String (count));
            auto& region = host.addPlaybackRegion (modification, sequence, end - 1.0, 1.0);
            c.addRegionSequence (sequence);
            c.addPlaybackRegion (region);
            timelines.update (c, c.getMusicalContextAccess(), nullptr);
        });
    }

    ContextTiming timingOf (const HostMusicalContext& context) const
    {
        // A fatal assertion cannot be used in a function that returns a value, so a missing record
        // is reported here and the caller goes on with a default timing.
        auto timing = timelines.copyTiming (&context);
        EXPECT_TRUE (timing.has_value());
        return timing.value_or (ContextTiming {});
    }

    // The controller and the document are built from the host, so it must be declared before them;
    // it is then also destroyed after them.
    SimulatedHost host;
    HostDocumentController controller { &host, &host };
    SimulatedHostDocument document { host, controller };
    MusicalContextTimelines timelines;
    int count = 0;
};

// Each entry pairs seconds with quarters: 2 quarters in 1 s make 120 per minute. The entries end
// at 1 s, so a longer grid depends on the last pair's tempo carrying on.
const std::vector<HostTempoEntry> at120 { { 0.0, 0.0 }, { 1.0, 2.0 } };

void expectSpacing (const std::vector<float>& times, size_t n, float step)
{
    ASSERT_GE (times.size(), n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ (times[i], step * (float) i) << i;
}

TEST_F (Timelines, BeatsAndBarsFollowTheSignatureAtAConstantTempo)
{
    const auto& fourFour = timingOf (addContext (at120, std::vector<HostBarSignature> { { 4, 4, 0.0 } }));
    EXPECT_FLOAT_EQ (fourFour.length, 65.0f);
    expectSpacing (fourFour.grid.beats, 12, 0.5f);
    expectSpacing (fourFour.grid.bars, 6, 2.0f);
    EXPECT_EQ (fourFour.grid.beats.size(), 131u); // quarters 0 to 130 at 65 s
    EXPECT_FLOAT_EQ (fourFour.grid.beats.back(), 65.0f);
    ASSERT_EQ (fourFour.grid.downbeats.size(), fourFour.grid.beats.size());
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (fourFour.grid.downbeats[i], i % 4 == 0) << i;
    EXPECT_EQ (fourFour.tempoPairs.size(), 2u);
    EXPECT_TRUE (fourFour.grid.extra.empty());

    const auto& sixEight = timingOf (addContext (at120, std::vector<HostBarSignature> { { 6, 8, 0.0 } }));
    // The denominator sets the beat: an eighth lasts 0.25 s at this tempo, and six of them make a
    // bar of 1.5 s.
    expectSpacing (sixEight.grid.beats, 12, 0.25f);
    expectSpacing (sixEight.grid.bars, 6, 1.5f);
}

TEST_F (Timelines, ATempoChangeAndASignatureChangeMidWay)
{
    // 120 quarters per minute for 10 s (quarter 20), then 60; 4/4, then 3/4 from quarter 24 (14 s).
    const auto& timing = timingOf (addContext (std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 10.0, 20.0 }, { 20.0, 30.0 } },
                                               std::vector<HostBarSignature> { { 4, 4, 0.0 }, { 3, 4, 24.0 } }));
    const auto& beats = timing.grid.beats;
    ASSERT_EQ (beats.size(), 76u); // quarters 0 to 75 (65 s is quarter 20 + 55)
    EXPECT_FLOAT_EQ (beats[19], 9.5f);
    EXPECT_FLOAT_EQ (beats[20], 10.0f);
    EXPECT_FLOAT_EQ (beats[21], 11.0f);
    EXPECT_FLOAT_EQ (beats[75], 65.0f);

    // Bars start at quarters 0, 4, 8, 12, 16, 20 and 24, then every 3 quarters. Quarter 24 lies 4
    // quarters past the tempo change at 10 s, hence 14 s, and the 3/4 bars last 3 s each.
    const std::vector<float> expectedBars { 0, 2, 4, 6, 8, 10, 14, 17, 20, 23 };
    ASSERT_GE (timing.grid.bars.size(), expectedBars.size());
    for (size_t i = 0; i < expectedBars.size(); ++i)
        EXPECT_FLOAT_EQ (timing.grid.bars[i], expectedBars[i]) << i;
}

TEST_F (Timelines, TheHorizonCoversTheRegionsOfContextsWithRecordsPlusAMargin)
{
    struct Case { double regionEnd; float horizon; };
    for (const auto& c : { Case { 50.0, 65.0f }, Case { 200.0, 205.0f }, Case { 30.0, 65.0f } })
    {
        // Each case needs its own host and timelines, as the region ending at 200 s would
        // otherwise still count in the 30 s case.
        SimulatedHost caseHost;
        HostDocumentController caseController (&caseHost, &caseHost);
        SimulatedHostDocument caseDocument (caseHost, caseController);
        MusicalContextTimelines caseTimelines;
        auto& context = caseHost.addMusicalContext ("context", at120, std::vector<HostBarSignature> { { 4, 4, 0.0 } });
        auto& source = caseHost.addAudioSource ("source", 48000.0, { { 0.0f } });
        auto& sequence = caseHost.addRegionSequence ("sequence", 0, &context);
        caseDocument.run ([&] (HostDocumentController& d)
        {
            d.addMusicalContext (context);
            caseTimelines.update (d, d.getMusicalContextAccess(), &context);
            d.addAudioSource (source);
            auto& region = caseHost.addPlaybackRegion (d.createAudioModification (source, "m"), sequence,
                                                       c.regionEnd - 2.0, 2.0);
            d.addRegionSequence (sequence);
            d.addPlaybackRegion (region);
            caseTimelines.update (d, d.getMusicalContextAccess(), nullptr);
        });
        const auto timing = caseTimelines.copyTiming (&context);
        ASSERT_TRUE (timing.has_value());
        // The expected values fit the later of 65 s and the region's end plus 5 s: 50 gives 65
        // because 55 is less, while 200 gives 205.
        EXPECT_FLOAT_EQ (timing->length, c.horizon) << c.regionEnd;
        EXPECT_FLOAT_EQ (timing->grid.beats.back(), c.horizon) << c.regionEnd;
    }
}

TEST_F (Timelines, ARecordIsRebuiltWhenTheHorizonGrowsAndWhenItsContentChanges)
{
    auto& context = addContext (at120, std::vector<HostBarSignature> { { 4, 4, 0.0 } });
    addRegionEndingAt (context, 100.0);
    EXPECT_FLOAT_EQ (timingOf (context).length, 105.0f);

    // Without a longer horizon an update leaves the record; one for the context takes its content.
    host.setMusicalContextContent (context, at120, std::vector<HostBarSignature> { { 3, 4, 0.0 } });
    document.run ([&] (HostDocumentController& c) { timelines.update (c, c.getMusicalContextAccess(), nullptr); });
    // The host already holds 3/4 here, but the record still has bars of 4 x 0.5 = 2 s. Only the
    // update that names the context brings them to 3 x 0.5 = 1.5 s.
    EXPECT_FLOAT_EQ (timingOf (context).grid.bars[1], 2.0f);
    document.run ([&] (HostDocumentController& c) { timelines.update (c, c.getMusicalContextAccess(), &context); });
    EXPECT_FLOAT_EQ (timingOf (context).grid.bars[1], 1.5f);
    EXPECT_FLOAT_EQ (timingOf (context).length, 105.0f);
    EXPECT_EQ (host.getLiveContentReaderCount(), 0);

    document.run ([&] (HostDocumentController&)
    {
        timelines.erase (context);
        timelines.erase (context);
    });
    EXPECT_FALSE (timelines.copyTiming (&context).has_value());
}

TEST_F (Timelines, ContentTheHostLacksOrSpoilsGivesAFiniteGrid)
{
    // No tempo entries: an empty grid, the horizon kept.
    const auto none = timingOf (addContext (std::nullopt, std::vector<HostBarSignature> { { 4, 4, 0.0 } }));
    EXPECT_TRUE (none.grid.beats.empty());
    EXPECT_TRUE (none.tempoPairs.empty());
    EXPECT_FLOAT_EQ (none.length, 65.0f);

    // Tempo entries without bar signatures: the entries are copied, the grid stays empty.
    const auto noSignatures = timingOf (addContext (at120, std::nullopt));
    EXPECT_TRUE (noSignatures.grid.beats.empty());
    EXPECT_EQ (noSignatures.tempoPairs.size(), 2u);

    // A numerator or denominator of 0 counts as 4.
    for (const auto& signature : { HostBarSignature { 0, 4, 0.0 }, HostBarSignature { 4, 0, 0.0 },
                                   HostBarSignature { 0, 0, 0.0 }, HostBarSignature { -3, -8, 0.0 } })
    {
        // Negative values are treated like zeros: -3/-8 must also give the 4/4 grid, with 131
        // beats and a bar every 2 s.
        const auto timing = timingOf (addContext (at120, std::vector<HostBarSignature> { signature }));
        EXPECT_EQ (timing.grid.beats.size(), 131u);
        expectSpacing (timing.grid.bars, 6, 2.0f);
    }

    // A tempo map that races, one that stands still and one that is not a number: bounded.
    for (const auto& tempos : { std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 1.0e-9, 1.0e300 } },
                                std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 1.0, 0.0 } },
                                std::vector<HostTempoEntry> { { 0.0, std::nan ("") }, { 1.0, 2.0 } } })
    {
        // The first map's slope, 1e300 / 1e-9, exceeds the range of a double and becomes infinite;
        // the second's is 0, which has no inverse; and comparisons such as less-than are false for
        // the third's NaN. None of them may make the beat list grow without limit.
        const auto timing = timingOf (addContext (tempos, std::vector<HostBarSignature> { { 4, 4, 0.0 } }));
        EXPECT_LE (timing.grid.beats.size(), 65001u);
    }
}

} // namespace
} // namespace harlune
