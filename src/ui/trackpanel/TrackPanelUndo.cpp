// The editor's Undo and Redo step through the panel: undo walks a pending edit's own history
// back before it touches the document's steps, redo walks the document's steps forward first.
// Also the estimate of the memory the history holds.

#include "ui/trackpanel/TrackPanel.h"

#include "model/EditRecord.h"

#include <algorithm>
#include <limits>

namespace harlune
{

// Moves one edit back or forward, choosing between the snapshots of a pending edit and the steps
// of the document. Overtone magnitude mode and pitch drawing mode each have a history with an
// index to the snapshot in force, where -1 stands for the state before the first one. Undo and
// redo move that index and copy the snapshot into the live data. getPendingEditStepKind makes the
// same choice without changing anything, so a new mode or a new order must be entered there too.
void TrackPanel::undoEditStep (bool scroll)
{
    if (autoPitchCorrectPanel.isVisible())
        autoPitchCorrectPanel.discardCorrection();

    if (editMode == overtoneMagnitudeMode && magnitudeHistoryIndex >= 0)
    {
        // Index 0 is the first edit, so stepping back from it empties the ranges; from index 2,
        // snapshot 1 is restored. The snapshots themselves stay in the history for redo.
        if (magnitudeHistoryIndex == 0)
        {
            magnitudeHistoryIndex = -1;
            magnitudeRanges.clear();
        }
        else
            magnitudeRanges = magnitudeHistory[(size_t) --magnitudeHistoryIndex];
        layoutEditControlBars();
        return;
    }

    if (editMode == pitchDrawingMode && drawingHistoryIndex >= 0)
    {
        if (drawingHistoryIndex == 0)
        {
            drawingHistoryIndex = -1;
            pitchDrawPoints.clear();
        }
        else
            pitchDrawPoints = drawingHistory[(size_t) --drawingHistoryIndex].points;
        // Restoring the points changes only the list, so the drawing is applied and laid out again
        // from it.
        applyPitchDrawing (false, false, 0.0f);
        layoutPitchDrawPoints();
        layoutEditControlBars();
        return;
    }

    const auto range = arrangement.undo (scroll);
    // A negative start means that the step has no range to scroll to.
    if (scroll && range.rangeStart >= 0.0f)
        scrollToShowRange ({ range.rangeStart, range.rangeEnd, range.followPitch });
    // The step may have changed the data beneath the temporary note, so the note is set up again
    // on the source as it now stands.
    if (editMode == temporaryNoteMode && hasTemporaryNote)
        if (const auto* clip = arrangement.getClip (currentClipId))
            if (auto* a = arrangement.getSource (clip->sourceId))
            {
                const juce::ScopedLock lock (documentLock());
                a->setUpTemporaryNote();
            }
}

void TrackPanel::redoEditStep (bool scroll)
{
    if (autoPitchCorrectPanel.isVisible())
        autoPitchCorrectPanel.discardCorrection();

    // The undo index names the last step in force: with 3 steps and index 1, step 2 can still be
    // redone.
    if (arrangement.getUndoIndex() + 1 < arrangement.getNumUndoSteps())
    {
        const auto range = arrangement.redo (scroll);
        if (scroll && range.rangeStart >= 0.0f)
            scrollToShowRange ({ range.rangeStart, range.rangeEnd, range.followPitch });
        if (editMode == temporaryNoteMode && hasTemporaryNote)
            if (const auto* clip = arrangement.getClip (currentClipId))
                if (auto* a = arrangement.getSource (clip->sourceId))
                {
                    const juce::ScopedLock lock (documentLock());
                    a->setUpTemporaryNote();
                }
        // One call redoes one step, so the pending history waits until the document has nothing
        // left to redo.
        return;
    }

    // The cast to int matters: an empty history gives -1, where the unsigned size would wrap round
    // to a huge number and let the index run past the end.
    if (editMode == overtoneMagnitudeMode && magnitudeHistoryIndex < (int) magnitudeHistory.size() - 1)
    {
        magnitudeRanges = magnitudeHistory[(size_t) ++magnitudeHistoryIndex];
        layoutEditControlBars();
    }
    else if (editMode == pitchDrawingMode && drawingHistoryIndex < (int) drawingHistory.size() - 1)
    {
        pitchDrawPoints = drawingHistory[(size_t) ++drawingHistoryIndex].points;
        applyPitchDrawing (false, false, 0.0f);
        layoutPitchDrawPoints();
        layoutEditControlBars();
    }
}

// Returns -1 when the step would fall to the document or when there is none to take.
int32_t TrackPanel::getPendingEditStepKind (bool isRedo) const
{
    // The same choice as undoEditStep and redoEditStep make: undo takes the pending history back
    // first, redo brings the document's steps back first.
    if (isRedo && arrangement.getUndoIndex() + 1 < arrangement.getNumUndoSteps())
        return -1;
    // With 3 snapshots, undo can act from index 0 upwards, and redo up to index 1, since index 2
    // is already the last.
    const auto acts = [isRedo] (int index, size_t size) { return isRedo ? index < (int) size - 1 : index >= 0; };
    if (editMode == overtoneMagnitudeMode && acts (magnitudeHistoryIndex, magnitudeHistory.size()))
        return editOvertoneMagnitude;
    if (editMode == pitchDrawingMode && acts (drawingHistoryIndex, drawingHistory.size()))
        return editPitchDrawing;
    return -1;
}

// An estimate from element counts, not a measurement; drawing snapshots count only while pitch
// drawing mode is on.
int64_t TrackPanel::getUndoMemoryUsage() const
{
    // In 64 bits: a long history of long records passes what an int holds.
    int64_t total = 0;
    if (editMode == pitchDrawingMode)
        for (const auto& snapshot : drawingHistory)
            total += 24 * (int64_t) snapshot.points.size();

    // Each record counts 36 bytes plus 4 for each entry in its four lists: 10 values before, 10
    // after and no extras make 116.
    for (int i = 0; i < arrangement.getNumUndoSteps(); ++i)
        for (const auto& r : arrangement.getUndoStep (i).records)
            total += 36 + 4 * ((int64_t) r.before.size() + (int64_t) r.after.size() + (int64_t) r.extraBefore.size()
                               + (int64_t) r.extraAfter.size());

    return total;
}

} // namespace harlune
