// From an opened file to analysed notes in the document: the real task and analysis job on the
// pool, then the intake, source building, key detection and clip building.

#include "session/intake/TrackSourceIntake.h"

#include "analysis/PitchTrackThreadJob.h"
#include "IntakeTestEditor.h"
#include "analysis/SyntheticVoice.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace harlune
{
namespace
{

using test::IntakeTestEditor;

using test::waitUntil;

TEST (TrackSourceIntakeTest, OpenedFileEndsAsClipNotesAndKeyInTheDocument)
{
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    IntakeTestEditor editor;
    PitchTrackTask::registerEditor (&editor);

    editor.arrangement.initialise();
    const std::vector<test::SungNote> line { { 220.0, 0.2, 0.6 }, { 261.63, 0.9, 0.6 } };
    editor.openFile ("/takes/voice.wav", test::sungLine (line, 44100.0, 1.7));

    ASSERT_TRUE (waitUntil ([&] { task.timerCallback(); return ! editor.arrangement.clips.empty(); }));
    EXPECT_TRUE (editor.pending.empty());

    ASSERT_EQ (editor.arrangement.sources.size(), 1u);
    const auto& source = *editor.arrangement.getSource (0);
    ASSERT_GE (source.notes.size(), 2u);
    EXPECT_EQ (source.transitions.size(), source.notes.size());
    // The sung notes, whatever the segmentation makes of the quiet lead-in.
    EXPECT_TRUE (std::any_of (source.notes.begin(), source.notes.end(),
                              [] (const NoteRange& n) { return std::abs (n.pitch - 57.0f) < 0.25f; }));   // 220 Hz
    EXPECT_NEAR (source.notes.back().pitch, 60.0f, 0.25f);    // middle C

    ASSERT_NE (editor.arrangement.getClip (0), nullptr);
    const auto& clip = *editor.arrangement.getClip (0);
    EXPECT_EQ (clip.name, "Clip 1");
    EXPECT_DOUBLE_EQ (clip.position, 0.0);
    EXPECT_NEAR (clip.endTime, source.frameTimes.back(), 1e-6);
    ASSERT_EQ (editor.readers.size(), 1u);
    EXPECT_EQ (editor.playerReaders.at (0), editor.readers.front().get());

    EXPECT_EQ (editor.scales.candidates.size(), 24u);
    EXPECT_GE (editor.sideBar.scaleRoot, 0);   // a fresh document shows the detected key
    EXPECT_EQ (editor.maps.sourceKeyMap.at (0), 0);

    PitchTrackTask::unregisterEditor (&editor);
}

} // namespace
} // namespace harlune
