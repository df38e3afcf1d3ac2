/*
 * Checks how an editor keeps its track players in step with the play position, the output rate and
 * the clips. Positions come in at the output rate and are turned into each player's own source
 * rate, the ring buffer's ratio being source rate over output rate. The first tests work on
 * players put in directly, the last two on players built or copied from a source and a clip in the
 * arrangement. The arrangement is filled under the document lock, which is let go before the
 * player is made.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune::test
{

// The editor is declared last because it is built from the other two members, and so it is also
// destroyed before them.
class TrackPlayers : public ::testing::Test
{
protected:
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
};

TEST_F (TrackPlayers, PositionsConvertBetweenRatesRoundingHalfAwayFromZero)
{
    editor.setSampleRate (48000.0);
    auto& player = editor.addPlayer (0, 44100.0);
    editor.addClipFor (0, 44100.0, 60.0);
    editor.setPlayPosition (0, -1, 44100, true, false, true);
    EXPECT_EQ (player.renderPosition, 40517);   // round (44100 / 48000 x 44100 = 40516.875)
    EXPECT_EQ (player.outputPosition, 44100);
    EXPECT_TRUE (player.positioned);
    EXPECT_FLOAT_EQ (editor.getPlayTime(), 44100.0f / 48000.0f);
    EXPECT_NEAR (editor.getMainTrackTime(), 44100.0 / 48000.0, 1e-6);
}

TEST_F (TrackPlayers, AFadedRepositionKeepsAtMostOneHopOfTheQueuedAudio)
{
    auto& player = editor.addPlayer (0, 44100.0);
    editor.addClipFor (0, 44100.0, 60.0);
    // One queue shorter than a hop and one longer: 100 samples are all kept, 1000 are cut to 256.
    for (const int queued : { 100, 1000 })
    {
        SCOPED_TRACE (queued);
        player.fifo.reset();
        juce::AudioBuffer<float> ones (2, queued);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, queued);
        player.fifo.write (ones, 0, queued, 0);

        editor.setPlayPosition (0, -1, 0, true, true, false);
        const int kept = std::min (queued, 256);
        ASSERT_EQ (player.fifo.fill, kept);
        juce::AudioBuffer<float> out (2, kept);
        player.fifo.read (juce::AudioSourceChannelInfo (&out, 0, kept), true);
        EXPECT_FLOAT_EQ (out.getSample (0, 0), 1.0f);
        // The kept samples carry a straight fade, sample i having gain (kept - i) / kept. With 100
        // kept, sample 1 is 0.99 and the last is 0.01, so the fade stops one step short of zero.
        EXPECT_NEAR (out.getSample (1, 1), 1.0f - 1.0f / (float) kept, 1e-6);
        EXPECT_NEAR (out.getSample (0, kept - 1), 1.0f / (float) kept, 1e-6);
        EXPECT_TRUE (editor.getRenderState().fadeInPending.load());
    }
}

TEST_F (TrackPlayers, AnUnchangedRatioBuildsNoKernelButTheStandaloneProgramEmptiesEveryFifo)
{
    auto& player = editor.addPlayer (0, 44100.0);
    int produced = 0;
    appendRamp (player, produced, 300);
    // The address of the kernel's storage and the exact rate are noted so that a rebuild on an
    // unchanged ratio would show.
    const auto* kernelBefore = player.ringBuffer.kernel.data();
    const float rateBefore = player.ringBuffer.rate;

    editor.setSampleRate (44100.0);
    EXPECT_EQ (player.ringBuffer.kernel.data(), kernelBefore);
    EXPECT_EQ (player.ringBuffer.rate, rateBefore);
    EXPECT_EQ (player.fifo.fill, 0);

    appendRamp (player, produced, 300);
    editor.setSampleRate (96000.0);
    // 44100 / 96000 = 0.459375 source samples for each output sample.
    EXPECT_FLOAT_EQ (player.ringBuffer.rate, (float) (44100.0 / 96000.0));
    EXPECT_EQ (player.fifo.fill, 0);
}

TEST_F (TrackPlayers, ThereIsNoMainTrackTimeWithoutTrackZero)
{
    // -1 means there is no time to give. A player on track 3 alone does not change that, since the
    // time is read from track 0.
    EXPECT_EQ (editor.getMainTrackTime(), -1.0f);
    editor.addPlayer (3, 44100.0);
    EXPECT_EQ (editor.getMainTrackTime(), -1.0f);
}

TEST_F (TrackPlayers, ANewClipsPlayerTakesTheClipTimesAtTheSourceRate)
{
    // A 48 kHz source: 187.5 analysis frames per second, positions at the source's own rate.
    const double rate = 48000.0;
    std::vector<std::vector<float>> audio (1, std::vector<float> (48000 * 3, 0.0f));
    auto reader = std::make_unique<MemoryAudioReader> (std::move (audio), rate);
    AudioSourceEntry entry;
    // The bare pointer has to be taken before the reader is moved into the editor, as reader is
    // null afterwards. The editor then owns the reader that the entry points to.
    entry.reader = reader.get();
    entry.fadeAtHead = true;
    editor.keepReader (std::move (reader));
    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        auto& a = editor.getArrangement();
        a.insertSource (0, makeSteadyAnalysis (a, 0, 563, rate));
        a.addClip (0, std::make_unique<Clip> (a, 0, 0.5, 2.5, 0.25, 1.0, "Clip 1"));
    }
    // Set before the player is created, so that its ring buffer starts with the ratio 48000 /
    // 44100 and not 1.
    editor.setSampleRate (44100.0);
    editor.createTrackPlayer (0, entry, *editor.getArrangement().getSource (0));

    auto& player = *editor.getTrackPlayers().at (0);
    const auto& clip = *editor.getArrangement().getClip (0);
    EXPECT_EQ (player.sampleRate, rate);
    EXPECT_EQ (player.frameSize, 4096);
    EXPECT_EQ (player.hopSize, 256);
    // Clip times in seconds times the source rate: 0.5 s gives 24000, and the offset of 0.25 s
    // gives 12000. The output rate of 44100 plays no part.
    EXPECT_EQ (player.clipStart, 24000);
    EXPECT_EQ (player.clipEnd, (int) std::lround (clip.getClipEnd() * rate));
    EXPECT_EQ (player.sourceOffset, 12000);
    // 144000 samples are 562 whole hops and 128 samples over, so the tail is 4096 - 128 = 3968.
    EXPECT_EQ (player.tailLength, 4096 - (144000 % 256));
    EXPECT_FLOAT_EQ (player.ringBuffer.rate, (float) (rate / 44100.0));
    EXPECT_TRUE (player.fadeInAtStart);

    // The standalone reset after an entry: ring buffers and FIFOs emptied, playback at 0.
    int produced = 0;
    appendRamp (player, produced, 100);
    editor.resetStandalonePlayback();
    EXPECT_EQ (player.fifo.fill, 0);
    EXPECT_EQ (player.renderPosition, 0);
    EXPECT_TRUE (player.positioned);
}

TEST_F (TrackPlayers, ACopiedPlayerReadsTheSameSourceForItsOwnClip)
{
    const double rate = 44100.0;
    std::vector<std::vector<float>> audio (1, std::vector<float> (44100 * 4, 0.0f));
    auto reader = std::make_unique<MemoryAudioReader> (std::move (audio), rate);
    AudioSourceEntry entry;
    entry.reader = reader.get();
    editor.keepReader (std::move (reader));
    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        auto& a = editor.getArrangement();
        a.insertSource (0, makeSteadyAnalysis (a, 0, 690, rate));
        a.addClip (0, std::make_unique<Clip> (a, 0, 0.0, 2.0, 0.0, 1.0, "Clip 1"));
        a.addClip (1, std::make_unique<Clip> (a, 0, 3.0, 4.0, 3.0, 1.0, "Clip 2"));
    }
    editor.createTrackPlayer (0, entry, *editor.getArrangement().getSource (0));
    editor.copyTrackPlayer (0, 1);
    ASSERT_EQ (editor.getTrackPlayers().count (1), 1u);
    const auto& copy = *editor.getTrackPlayers().at (1);
    // Both values come from clip 1, which starts at 3.0 s on the timeline and in the source, and
    // not from the player copied, whose clip starts at 0.
    EXPECT_EQ (copy.clipStart, 3 * 44100);
    EXPECT_EQ (copy.sourceOffset, 3 * 44100);
    EXPECT_TRUE (copy.sourceReader.hasSource());
    editor.copyTrackPlayer (7, 1);   // unknown source track: nothing happens
    EXPECT_EQ (editor.getTrackPlayers().size(), 2u);
}

} // namespace harlune::test
