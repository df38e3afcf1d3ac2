#include "app/plugin/document/ARANoteContentReader.h"

#include "analysis/PitchTrackTask.h"
#include "app/plugin/PluginTestSupport.h"
#include "model/Clip.h"
#include "session/SessionTestSupport.h"
#include "session/intake/HostTrackBinding.h"
#include "support/SimulatedHostDocument.h"
#include "ui/editor/PluginBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace harlune
{
namespace
{

constexpr double rate = 48000.0;
constexpr int frameSize = 4096;   // a pitch value of 32 is 32 x 48000 / 4096 = 375 Hz exactly
constexpr int hop = 375;          // 2^-7 s per frame: frame 128 is 1.0 s

/** An analysis of frames at one pitch value, voiced where the mask says, every level 0.5. */
PitchTrackResult analysisOf (int frames, float pitchValue, const std::vector<std::pair<int, int>>& voicedRuns,
                             std::vector<NoteRange> notes)
{
    PitchTrackResult r;
    r.analysisRate = rate;
    r.frameSize = frameSize;
    r.hopSize = hop;
    r.pitch.assign ((size_t) frames, pitchValue);
    r.voiced.assign ((size_t) frames, false);
    for (auto [first, end] : voicedRuns)
        for (int i = first; i < end; ++i)
            r.voiced[(size_t) i] = true;
    r.frameLevel.assign ((size_t) frames, 0.5f);
    r.framePeak = r.frameLevel;
    r.notes = std::move (notes);
    return r;
}

// The host's events are packed, so their fields are compared as values ((double) e.startPosition):
// an expectation would otherwise bind a reference to a misaligned member.

NoteRange note (int start, int end, float pitch = 69.0f) { return { start, end, pitch, true, true }; }

struct NoteContent : ::testing::Test
{
    NoteContent()
    {
        ProjectProperties::create (documentKey);
    }

    ~NoteContent() override
    {
        if (auto* properties = ProjectProperties::findForKey (documentKey))
            properties->clear();
    }

    std::vector<HostNoteEvent> sourceEvents (const HostAudioSource& source,
                                             std::optional<HostContentTimeRange> range = std::nullopt)
    {
        ARANoteContentReader reader (&source, documentKey, range);
        return SimulatedHostDocument::readNoteEvents (&reader);
    }

    test::PluginFixture fixture;
    PitchTrackTask task { {}, {} };
    SimulatedHost host;
    const ProjectProperties::Key documentKey = 0x38000001;
};

TEST_F (NoteContent, ASourceGivesTheNotesOfItsCachedAnalysis)
{
    auto& source = host.addAudioSource ("analysed", rate, { { 0.0f } });
    EXPECT_TRUE (sourceEvents (source).empty()); // nothing cached yet

    // Note 1: voiced throughout. Note 2: 3 unvoiced frames, then 4 voiced (7 counted): none.
    // Note 3: 2 unvoiced frames, then 10 voiced, then unvoiced to its end.
    PitchTrackTask::storeRestoredResult ("analysed",
                                         analysisOf (512, 32.0f, { { 128, 192 }, { 203, 207 }, { 302, 312 } },
                                                     { note (128, 192), note (200, 210), note (300, 340) }),
                                         nullptr);
    ProjectProperties::findForKey (documentKey)->setValue (ProjectProperties::refFreqKey, 375.0);

    const auto events = sourceEvents (source);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ ((double) events[0].startPosition, 1.0);
    EXPECT_EQ ((double) events[0].noteDuration, 0.5);
    EXPECT_EQ ((double) events[0].signalDuration, 0.5);
    EXPECT_EQ ((double) events[0].attackDuration, 0.0);
    EXPECT_EQ ((float) events[0].frequency, 375.0f);
    EXPECT_EQ ((int) events[0].pitchNumber, 69);
    EXPECT_EQ ((float) events[0].volume, 0.5f);
    EXPECT_EQ ((double) events[1].startPosition, 300.0 / 128.0);
    EXPECT_EQ ((double) events[1].noteDuration, 40.0 / 128.0); // the note's frames, not the counted ones

    // One event's 44 bytes, field by field in the host's layout (little-endian).
    const unsigned char expected[44] = {
        0x00, 0x80, 0xbb, 0x43,                         // frequency 375.0f (0x43bb8000)
        0x45, 0x00, 0x00, 0x00,                         // pitch number 69
        0x00, 0x00, 0x00, 0x3f,                         // volume 0.5f
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, // start 1.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // attack 0.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x3f, // note duration 0.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x3f, // signal duration 0.5
    };
    ARANoteContentReader reader (&source, documentKey, std::nullopt);
    ASSERT_EQ (reader.getEventCount(), 2);
    EXPECT_EQ (std::memcmp (reader.getEventData (0), expected, sizeof (expected)), 0);
}

TEST_F (NoteContent, TheReferenceFrequencyComesFromTheDocumentsRefFreq)
{
    // Frames at 375 Hz: 69 against 375 Hz; against 440 Hz 12 log2 (375 / 440) + 69 = 66.23.
    auto& source = host.addAudioSource ("tuned", rate, { { 0.0f } });
    PitchTrackTask::storeRestoredResult ("tuned", analysisOf (256, 32.0f, { { 0, 256 } }, { note (10, 40) }), nullptr);

    auto events = sourceEvents (source);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ ((int) events[0].pitchNumber, 66);
    EXPECT_NEAR ((float) events[0].frequency, 375.0f, 0.01f);

    ProjectProperties::findForKey (documentKey)->setValue (ProjectProperties::refFreqKey, 375.0);
    events = sourceEvents (source);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ ((int) events[0].pitchNumber, 69);
    EXPECT_EQ ((float) events[0].frequency, 375.0f);
}

TEST_F (NoteContent, ARangeKeepsTheNotesThatMeetIt)
{
    // Notes (in 2^-7 s frames) against the range at 1.0 s of duration 0 and 1.0 s to 1.25 s.
    struct Case { int start, end; bool atOne, quarterFromOne; };
    const std::vector<Case> cases {
        { 64, 128, true, true },     // ends at 1.0: touches
        { 128, 192, true, true },    // starts at 1.0
        { 100, 150, true, true },    // contains 1.0
        { 140, 170, false, true },   // inside the quarter only
        { 170, 200, false, false },  // starts after 1.25
        { 20, 120, false, false },   // ends before 1.0
    };
    std::vector<NoteRange> notes;
    for (const auto& c : cases)
        notes.push_back (note (c.start, c.end));
    auto& source = host.addAudioSource ("ranged", rate, { { 0.0f } });
    PitchTrackTask::storeRestoredResult ("ranged", analysisOf (256, 32.0f, { { 0, 256 } }, notes), nullptr);

    auto startsOf = [] (const std::vector<HostNoteEvent>& events)
    {
        std::vector<double> starts;
        for (const auto& e : events)
            starts.push_back ((double) e.startPosition * 128.0);
        return starts;
    };
    std::vector<double> atOne, quarter;
    for (const auto& c : cases)
    {
        if (c.atOne)
            atOne.push_back (c.start);
        if (c.quarterFromOne)
            quarter.push_back (c.start);
    }
    EXPECT_EQ (startsOf (sourceEvents (source, HostContentTimeRange { 1.0, 0.0 })), atOne);
    EXPECT_EQ (startsOf (sourceEvents (source, HostContentTimeRange { 1.0, 0.25 })), quarter);
    EXPECT_EQ (sourceEvents (source).size(), cases.size());
}

/** A track whose editor holds one analysed source (for a modification) and one clip of it (for a
    region placed at 10 s), as the intake leaves them. */
struct TrackContent : NoteContent
{
    TrackContent()
    {
        auto analysis = std::make_unique<TrackAnalysis>();
        auto& a = *analysis;
        const int frames = 256;
        a.voiced.assign (frames, true);
        for (int i = 34; i < 38; ++i)
            a.voiced[(size_t) i] = false; // note 2's first voiced run ends after 4 frames
        a.amplitude.assign (frames, 0.5f);
        a.muteGain.assign (frames, 1.0f);
        for (int i = 0; i < frames; ++i)
            a.frameTimes.push_back ((float) i / 128.0f);
        a.notes = { note (128, 192, 69.0f), note (30, 50, 62.0f), note (200, 230, 60.5f), note (60, 80, -0.5f) };

        auto& arrangement = track.editor.getArrangement();
        arrangement.referenceFrequency = 432.0f;
        arrangement.sources[sourceId] = std::move (analysis);
        auto clip = std::make_unique<Clip> (arrangement, sourceId, 10.0, 12.0, 0.0, 1.0, "clip");
        clip->firstFrame = 0;
        clip->lastFrame = 255;
        arrangement.clips[clipId] = std::move (clip);

        SessionProbe::bindHostSource (track.editor.getSession(), hostObjectKey (&modification), sourceId);
        SessionProbe::placeRegionClip (track.editor.getSession(), hostObjectKey (&region), clipId);
    }

    std::unique_ptr<juce::PropertiesFile> settings = std::make_unique<juce::PropertiesFile> (
        fixture.folder.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    PluginBase track { nullptr, settings.get() };
    HostAudioModification modification, unknownModification;
    HostPlaybackRegion region, unknownRegion;
    const int32_t sourceId = 3, clipId = 7;
};

TEST_F (TrackContent, ModificationsAndRegionsGiveTheEditedNotesOfTheTrack)
{
    ARANoteContentReader byModification (&track, &modification, std::nullopt);
    const auto events = SimulatedHostDocument::readNoteEvents (&byModification);
    ASSERT_EQ (events.size(), 3u); // note 2 counts 4 frames: none
    EXPECT_EQ ((double) events[0].startPosition, 1.0);
    EXPECT_EQ ((double) events[0].noteDuration, 0.5);
    EXPECT_EQ ((float) events[0].frequency, 432.0f);   // note 69 at the document's reference
    EXPECT_EQ ((int) events[0].pitchNumber, 69);
    EXPECT_EQ ((float) events[0].volume, 0.5f);
    EXPECT_EQ ((int) events[1].pitchNumber, 61);     // 60.5
    EXPECT_EQ ((int) events[2].pitchNumber, -1);     // -0.5

    // The region's clip places the same notes on the playback timeline, from 10 s.
    ARANoteContentReader byRegion (&track, &region, std::nullopt);
    const auto placed = SimulatedHostDocument::readNoteEvents (&byRegion);
    ASSERT_EQ (placed.size(), events.size());
    for (size_t i = 0; i < placed.size(); ++i)
    {
        EXPECT_DOUBLE_EQ ((double) placed[i].startPosition, (double) events[i].startPosition + 10.0) << i;
        EXPECT_DOUBLE_EQ ((double) placed[i].noteDuration, (double) events[i].noteDuration) << i;
        EXPECT_EQ ((int) placed[i].pitchNumber, (int) events[i].pitchNumber) << i;
    }

    // An edit shows in the next reader; a reader made before keeps its list.
    track.editor.getArrangement().getSource (sourceId)->notes[0].pitch = 72.0f;
    ARANoteContentReader afterEdit (&track, &region, std::nullopt);
    EXPECT_EQ ((int) SimulatedHostDocument::readNoteEvents (&afterEdit)[0].pitchNumber, 72);
    EXPECT_EQ ((int) SimulatedHostDocument::readNoteEvents (&byRegion)[0].pitchNumber, 69);

    // Objects the track does not know give empty readers.
    EXPECT_EQ (ARANoteContentReader (&track, &unknownModification, std::nullopt).getEventCount(), 0);
    EXPECT_EQ (ARANoteContentReader (&track, &unknownRegion, std::nullopt).getEventCount(), 0);
    EXPECT_EQ (ARANoteContentReader ((PluginBase*) nullptr, &region, std::nullopt).getEventCount(), 0);
}

} // namespace
} // namespace harlune
