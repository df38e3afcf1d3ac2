// Every path that takes more than one of an editor's locks, run at once on the threads that take
// them: the audio callback (playback, then track), a render step's stand-in (document, then
// track), and the message thread's clip refresh, undo of clip and range steps, position changes
// and player locking (playback, document, track, timing). ThreadSanitizer's deadlock detector
// reports any two of them that take a pair of locks in opposite orders; without it the test
// still shows that none of them waits for another forever.

#include "EditorTestSupport.h"

#include "model/EditRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune::test
{

TEST (LockOrder, EveryPathTakesTheEditorsLocksInOneOrder)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    ProducerEditor editor (&standalone, *settings);
    auto& player = editor.addPlayer (0, 44100.0, 4.0);
    editor.addPlayer (1, 44100.0, 4.0);
    editor.addClipFor (0, 44100.0, 4.0);
    editor.addClipFor (1, 44100.0, 4.0);
    editor.setTransportState (true);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 128);
        while (! stop.load())
        {
            editor.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 128));
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });
    std::thread render ([&] {
        int produced = 0;
        while (! stop.load())
        {
            {
                const juce::ScopedLock dl (editor.getDocumentLock());
                appendRamp (player, produced, 128);   // takes the track lock
                editor.moveRenderPositions (0.0f);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    auto& doc = editor.getArrangement();
    for (int k = 0; k < 30; ++k)
    {
        EditRecord transfer;
        transfer.kind = editAudioTransfer;
        transfer.before = { 0.0f, 1.0f };
        transfer.after = { 0.0f, 2.0f };
        doc.pushUndoStep ({ transfer }, -1);
        editor.undoSteps (1);
        editor.redoSteps (1);

        EditRecord ranges;
        ranges.kind = editProcessingRegion;
        ranges.before = { 0.0f, 1.0f };
        ranges.after = { 0.5f, 1.5f };
        doc.pushUndoStep ({ ranges }, -1);
        editor.undoSteps (1);

        {
            const juce::ScopedLock sl (editor.getDocumentLock());
            doc.removeClip (1);
        }
        editor.updateAllClips();
        {
            const juce::ScopedLock sl (editor.getDocumentLock());
            doc.restoreClip (1);
        }
        editor.updateAllClips();
        editor.syncTrackPlayer (0);
        editor.setPlayPosition (0, -1, 0, false, false, false);
        {
            const PlaybackAndDocumentLock locks (editor);
            editor.lockTrackPlayers();
            editor.unlockTrackPlayers();
        }
        editor.cutProcessingRegion (false, 0.2f, 0.3f);
    }

    stop = true;
    audio.join();
    render.join();
    // Each undone range step is dropped by the next push: 30 transfers and the last range step.
    EXPECT_EQ (doc.getNumUndoSteps(), 31);
}

} // namespace harlune::test
