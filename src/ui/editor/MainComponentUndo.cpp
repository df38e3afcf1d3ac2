// Undo and redo around the document's own steps, and bringing the players and the render
// resources in line with the clips (the session's half; the panels follow on its notice).

#include "ui/editor/MainComponent.h"

#include "ui/editor/PluginBase.h"
#include "foundation/ThreadRoles.h"
#include "model/EditRecord.h"

#include <algorithm>

namespace harlune
{

namespace
{
    void setSetting (VoiceSettings& s, int32_t kind, float value)
    {
        switch (kind)
        {
            case editHarmonyVoiceVolume:   s.volume = value; break;
            case editHarmonyVoicePan:      s.pan = value; break;
            case editHarmonyVoicePitch:    s.pitch = value; break;
            case editHarmonyVoiceFormants: s.formant = value; break;
            default:                       s.phase = value; break;
        }
    }
}

void MainComponent::undoSteps (int n)
{
    stepThroughHistory (false, n);
}

void MainComponent::redoSteps (int n)
{
    stepThroughHistory (true, n);
}

void MainComponent::stepThroughHistory (bool isRedo, int n)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (n <= 0)
        return;
    discardOpenPitchCorrection();
    bool timingChanged = false;
    for (int i = 0; i < n; ++i)
        undoOrRedoStep (isRedo, i == n - 1, timingChanged);
    refreshAfterUndo (timingChanged);
}

void MainComponent::discardOpenPitchCorrection()
{
    // An open automatic pitch correction previews on the working pitch: it goes before any step,
    // whichever history the step comes from.
    auto& correction = trackPanel->getAutoPitchCorrectPanel();
    if (correction.isVisible())
        correction.discardCorrection();
}

void MainComponent::stepNoteEdit (bool isRedo, bool last)
{
    // The track panel's step, under the document lock: a pending drawing's (or overtone edit's)
    // own history first when undoing and last when redoing, else the document's step, which the
    // panel then shows.
    const juce::ScopedLock dl (session.getDocumentLock());
    if (isRedo)
        trackPanel->redoEditStep (last);
    else
        trackPanel->undoEditStep (last);
}

void MainComponent::showUndoneRange (const UndoResult& result, bool last)
{
    if (last && result.rangeStart >= 0.0f)
        trackPanel->scrollToShowRange ({ result.rangeStart, result.rangeEnd, result.followPitch });
}

void MainComponent::undoOrRedoStep (bool isRedo, bool last, bool& timingChanged)
{
    const int index = isRedo ? session.getArrangement().getUndoIndex() + 1 : session.getArrangement().getUndoIndex();
    const bool hasStep = index >= 0 && index < session.getArrangement().getNumUndoSteps();
    const EditRecord* first = nullptr;
    if (hasStep && ! session.getArrangement().getUndoStep (index).records.empty())
        first = &session.getArrangement().getUndoStep (index).records.front();

    // A step of the pending edit's own history is a note edit of the track panel's.
    const int32_t pendingKind = trackPanel->getPendingEditStepKind (isRedo);
    const int32_t kind = pendingKind >= 0 ? pendingKind : first != nullptr ? first->kind : editNone;
    const int32_t category = pendingKind < 0 && first != nullptr ? getEditKindCategory (kind) : 0;

    switch (category)
    {
        case 1: // harmony voices
        {
            // Each step acts on the voice it was made on: an added or deleted voice comes and
            // goes at its own index, so the index of every later step names the same voice.
            const EditRecord record = *first;
            showUndoneRange (isRedo ? session.getArrangement().redo (last) : session.getArrangement().undo (last), last);
            const bool adds = isRedo ? kind == editNewHarmonyVoice : kind == editDeleteHarmonyVoice;
            const bool removes = isRedo ? kind == editDeleteHarmonyVoice : kind == editNewHarmonyVoice;
            if (adds)
            {
                harmonyPane->insertVoice (record.index);
                if (! isRedo && record.before.size() >= 5)
                {
                    VoiceSettings s;
                    s.volume = record.before[0];
                    s.pan = record.before[1];
                    s.pitch = record.before[2];
                    s.formant = record.before[3];
                    s.phase = record.before[4];
                    harmonyPane->setVoiceSettings (std::clamp (record.index, 0, harmonyPane->getNumVoices() - 1), s);
                }
            }
            else if (removes)
            {
                harmonyPane->removeVoice (record.index);
            }
            else
            {
                auto s = harmonyPane->getVoiceSettings (record.index);
                setSetting (s, kind, isRedo ? record.valueAfter : record.valueBefore);
                harmonyPane->setVoiceSettings (record.index, s);
            }
            session.setHarmonyVoiceCount (harmonyPane->getNumVoices());
            break;
        }

        case 2: // main voice controls
        {
            const EditRecord record = *first;
            isRedo ? session.getArrangement().redo (last) : session.getArrangement().undo (last);
            const float value = isRedo ? record.valueAfter : record.valueBefore;
            sideBar->setMainControl (kind, value);
            setMainControlValue (kind, value);
            break;
        }

        case 3: // audio transfer
        case 5: // deleted notes
        {
            // The document steps under its lock; the players follow afterwards, taking the
            // playback lock first (never the document lock before the playback lock).
            stepNoteEdit (isRedo, last);
            updateAllClips();
            const auto& clips = session.getArrangement().clips;
            if (session.getArrangement().getClip (trackPanel->currentClipId) == nullptr && ! clips.empty())
                trackPanel->currentClipId = clips.begin()->first;
            if (category == 3 && ! isRedo)
            {
                // The notes of the take are gone or changed under the selection.
                trackPanel->discardPendingEdit();
                trackPanel->selection.deselectAll();
            }
            trackPanel->updateTimelineLength();
            trackPanel->updateSize();
            timeRuler->getComponent().repaint();
            notifyLinkedEditors();
            refreshReferenceTracks();
            break;
        }

        case 4: // covered ranges
        {
            const EditRecord record = *first;
            showUndoneRange (isRedo ? session.getArrangement().redo (last) : session.getArrangement().undo (last), last);
            setRangeList (unflattenRanges (isRedo ? record.after : record.before));
            trackPanel->updateTimelineLength();
            trackPanel->updateSize();
            notifyLinkedEditors();
            repaint();
            break;
        }

        default: // note edits, or no step at all
            if (kind == editTimingChange)
                timingChanged = true;
            stepNoteEdit (isRedo, last);
            break;
    }
}

void MainComponent::refreshAfterUndo (bool timingChanged)
{
    if (timingChanged)
    {
        if (session.isStandaloneSession())
            updateClip (0);
        else if (session.getHosting() == SessionHosting::ownTrack)
        {
            std::vector<int32_t> ids;
            for (const auto& entry : session.getTrackPlayers())
                ids.push_back (entry.first);
            for (const auto id : ids)
                updateClip (id);
        }
        trackPanel->updateTimelineLength();
        notifyLinkedEditors();
    }
    refreshReferenceTracks();
    trackPanel->rebuildNoteCache();
    trackPanel->repaint();
    menuItemsChanged();
}

//==================================================================================================

void MainComponent::updateAllClips()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The panels follow on the session's clips-changed notice: building clips calls this with
    // the playback and document locks held.
    clipUpdates += (int) session.updateAllClips().size();
}

void MainComponent::updateClip (int32_t trackId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (session.updateClip (trackId))
        ++clipUpdates;
    // The callers (a timing drag's commit, the refresh after undo; no lock held) go on with the
    // panel fitted to the clip, so its notice is told now.
    session.deliverNotices();
}

} // namespace harlune
