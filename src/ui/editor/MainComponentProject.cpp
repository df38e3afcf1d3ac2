// Opening files and the load problems, the waiting tracks, MIDI export and document changes: what
// the project commands (editor/project) ask of the editor.

#include "ui/editor/MainComponent.h"

#include "analysis/PitchTrackTask.h"
#include "foundation/ThreadRoles.h"
#include "ui/editor/MidiExport.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

/** The MIDI export's view of the editor. Its folder is the audio export's, kept as a path. */
class MainComponent::MidiExportSeam final : public MidiExportEditor
{
public:
    // Keeps a reference, so the seam must not outlive the editor; exportMidi creates it on the
    // stack for one call.
    explicit MidiExportSeam (MainComponent& e) : editor (e) {}

    void stopOwnPlayback() override
    {
        // Playback driven by the host is left running, as it is not the editor's to stop.
        if (! editor.isTransportHostDriven())
            editor.setTransportState (false);
    }
    const Arrangement& getArrangement() const override { return editor.session.getArrangement(); }
    int getTimeSignatureNumerator() const override { return editor.trackPanel->beatsPerBar; }
    int getTimeSignatureDenominator() const override { return editor.trackPanel->beatUnit; }
    juce::String getSourceAudioPath() const override { return editor.sourceAudioPath; }
    juce::String getLastExportFolder() const override
    {
        // An unset folder becomes an empty string; setLastExportFolder turns that back into an
        // unset folder.
        return editor.lastExportFolder == juce::File() ? juce::String() : editor.lastExportFolder.getFullPathName();
    }
    void setLastExportFolder (const juce::String& folder) override
    {
        // juce::File expects an absolute path, so an empty or relative one is stored as no folder.
        editor.lastExportFolder = juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File();
    }
    void showErrorWindow (const juce::String& title, const juce::String& text) override
    {
        showInfoWindow (editor, 0, title, text, true, nullptr);
    }

private:
    MainComponent& editor;
};

//==================================================================================================
// Loading

void MainComponent::stopForLoading()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The transport is stopped before the players are taken away, so that a waiting audio block
    // leaves its loop.
    session.setTransportStateValue (0);
    setPlaying (false);
    if (! session.isStandaloneSession())
        return;
    setRealtimeRendering (true);
    // The players go while the audio callback and the render step cannot reach them; they are
    // destroyed here, after both locks are released, so no callback waits on their teardown.
    takeTrackData().clear();
}

// Removes the tracks with their clips to make room for a new document. Without a host document the
// sources and everything keyed to them go too.
void MainComponent::replaceDocumentTracks()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Declared outside the locked block: the players are swapped into it under the locks and
    // destroyed after their release, so the audio callback is not held up by the teardown.
    TrackData old;
    {
        const PlaybackAndDocumentLock locks (*this);
        // A track and its clip share one id. The clips go first, while the player map still lists
        // the ids.
        for (const auto& [id, player] : session.getTrackPlayers())
            session.getArrangement().removeClipAndRebuild (id);
        old.tracks.swap (session.getTrackPlayers());
    }
    old.clear();
    commandStatusChanged();
    trackPanel->arrangementChanged (false, false, false);
    // If the panel's current clip was removed, the first remaining one takes its place; with no
    // clips left the old id stays.
    if (session.getArrangement().getClip (trackPanel->currentClipId) == nullptr && ! session.getArrangement().clips.empty())
        trackPanel->currentClipId = session.getArrangement().clips.begin()->first;
    prepareTrackRendering();
    // A host-bound session keeps its sources and bindings here.
    if (! session.isHostBound())
    {
        session.getArrangement().sources.clear();
        trackSourceBindings.clear();
        keyTracks.clear();
        session.forgetRegionClips();
    }
}

// Returns null on failure; the reason goes to the log only, so the caller decides what the user is
// told.
std::unique_ptr<juce::AudioFormatReader> MainComponent::openAudioFile (const juce::File& file)
{
    juce::String detail;
    auto reader = audioFileOpener.open (file, &detail);
    if (reader == nullptr)
        juce::Logger::writeToLog ("Could not open " + file.getFullPathName() + ": " + detail);
    return reader;
}

void MainComponent::closeTabIfOneOfSeveral()
{
    // The last remaining tab stays open, since at least two are required.
    if (ownerPanel != nullptr && ownerPanel->getNumTabs() >= 2)
        ownerPanel->closeTab (*this, false);
}

// Takes ownership of the reader. If it is null or there is no analysis task, nothing is queued and
// the reader is released on return.
void MainComponent::queueAnalysis (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& path,
                                   bool fromRecording)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (reader == nullptr || PitchTrackTask::getInstance() == nullptr)
        return;
    // A transfer recording is placed where it was recorded, however many takes are opened
    // before its analysis is done.
    session.queueSourceForAnalysis ({ 0, {}, path, fromRecording ? recordingStartPosition : 0 });
    // The session learns of the reader while it is still owned here; release below empties the
    // pointer, so this cannot move after it.
    session.setReaderPath (reader.get(), path);
    PitchTrackResult request;
    request.reader = reader.release();   // the finished analysis hands it back through keepReader
    request.sourceKey = path;
    request.editor = this;
    // A transfer recording lays its clip over what lies under it, where it was recorded.
    request.overwriteClips = fromRecording;
    if (fromRecording)
        request.overwriteFilePath = path;
    // The request must be complete before it is queued, and queued before the pending jobs are
    // started.
    PitchTrackTask::queueAnalysis (request);
    PitchTrackTask::startPendingJobs();
}

// Empties the document in three stages: the players are taken out, the arrangement is cleared
// under both locks, then the editor's own records and the panel follow.
void MainComponent::clearDocument()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto old = takeTrackData();
    {
        const PlaybackAndDocumentLock locks (*this);
        session.getArrangement().initialise();
        session.getArrangement().sources.clear();
        session.getArrangement().clips.clear();
        session.getArrangement().removedClips.clear();
        session.getArrangement().clipOrder.clear();
        // Runs after the lists are emptied, so that what it updates reflects an arrangement
        // without clips.
        session.getArrangement().updateClips();
    }
    // After the locks, for the same reason as in replaceDocumentTracks.
    old.clear();
    sourceAudioPath = {};
    documentLoaded = false;
    // These records refer to the sources and clips just removed and would otherwise carry over
    // into the next document.
    trackSourceBindings.clear();
    keyTracks.clear();
    session.forgetRegionClips();
    setRangeList ({});
    trackPanel->arrangementChanged (false, false, false);
}

void MainComponent::resynchroniseTracks()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    session.resynchroniseTracks();
}

void MainComponent::clearDocumentChanged()
{
    // The marks of edits made before (the session may still hold their notices) come first, so
    // that none of them sets the flag again afterwards.
    session.deliverNotices();
    documentChanged = false;
    if (ownerPanel != nullptr)
        ownerPanel->updateEditedMark();
}

void MainComponent::addToRecentFiles (const juce::String& path)
{
    if (ownerPanel != nullptr)
        ownerPanel->addToRecentFiles (path);
}

void MainComponent::clearTrackPanelMarks()
{
    // -1 means no note. Both marks are reset before the repaint so that it does not draw them
    // again.
    trackPanel->hoveredNote = -1;
    trackPanel->notePreviewNote = -1;
    trackPanel->repaint();
}

//==================================================================================================
// Waiting tracks and the source audio file

std::vector<TrackPath> MainComponent::getPendingTransferTracks() const
{
    // A parked track counts as waiting while its reader has no source; attachAudioToWaitingTrack
    // takes it off this list by opening one.
    std::vector<TrackPath> pending;
    for (const auto& [id, player] : session.getParkedTrackPlayers())
        if (! player->sourceReader.hasSource())
            pending.push_back ({ id, player->audioPath });
    return pending;
}

// Returns false, leaving the track as it was, if the id is not parked or the file does not open.
bool MainComponent::attachAudioToWaitingTrack (int32_t trackId, const juce::File& file)
{
    auto it = session.getParkedTrackPlayers().find (trackId);
    if (it == session.getParkedTrackPlayers().end())
        return false;
    // Opened before the player's lock is taken, so file access does not block a thread that needs
    // the player.
    auto reader = openAudioFile (file);
    if (reader == nullptr)
        return false;
    auto& player = *it->second;
    {
        const juce::ScopedLock sl (player.lock);
        // Both readers get the same raw pointer and do not own it, so they are switched together
        // under one lock.
        player.sourceReader.openSource (reader.get(), false);
        player.secondReader.openSource (reader.get(), false);
    }
    // The session takes over ownership. Moving the unique_ptr leaves the reader at its address, so
    // the pointers handed out above stay valid.
    session.keepPlayerReader (trackId, std::move (reader));
    return true;
}

void MainComponent::restoreWaitingClip (int32_t trackId)
{
    const PlaybackAndDocumentLock locks (*this);
    session.getArrangement().restoreClip (trackId);
}

void MainComponent::deleteWaitingTracks()
{
    // Outlives the locked block below, so the parked players are destroyed at the end of the
    // function with no lock held.
    std::map<int32_t, std::unique_ptr<TrackPlayer>> old;
    {
        const PlaybackAndDocumentLock locks (*this);
        old.swap (session.getParkedTrackPlayers());
    }
}

// Gives the file to each track that has no source yet, with a separate reader per track; tracks
// that have one are left alone.
void MainComponent::attachSourceToTracks (const juce::File& file)
{
    for (auto& [id, player] : session.getTrackPlayers())
    {
        if (player->sourceReader.hasSource())
            continue;
        auto reader = openAudioFile (file);
        // The file is the same for the remaining tracks, so one failure ends the loop; tracks
        // already served keep their readers.
        if (reader == nullptr)
            return;
        {
            const juce::ScopedLock sl (player->lock);
            player->sourceReader.openSource (reader.get(), false);
            player->secondReader.openSource (reader.get(), false);
        }
        session.keepPlayerReader (id, std::move (reader));
    }
}

//==================================================================================================
// Document changes and MIDI export

void MainComponent::setDocumentChangedFlag()
{
    documentChanged = true;
    if (ownerPanel != nullptr)
        ownerPanel->updateEditedMark();
}

HostDocumentChanges* MainComponent::getHostDocument()
{
    // Null if there is no host binding or if it does not offer this interface, so callers must
    // check.
    return dynamic_cast<HostDocumentChanges*> (hostBinding);
}

PluginDocumentChanges* MainComponent::getPluginInstance()
{
    // In a host-bound session this is null even if a plug-in instance exists: changes then go
    // through getHostDocument.
    return ! session.isHostBound() ? dynamic_cast<PluginDocumentChanges*> (pluginBase) : nullptr;
}

void MainComponent::showDeferredLoadMessages()
{
    // The flags are independent, so one load can lead to several messages, in this order. They are
    // read here and not reset.
    if (missingSourceFileFlag)
        askForMissingSourceFile (*this, true, true);
    if (missingTransferFilesFlag)
        askForMissingTransferFiles (*this);
    if (damagedDataFlag)
        showDamagedDataMessage (*this);
    if (newerVersionFlag)
        showNewerVersionMessage (*this);
}

void MainComponent::exportMidi (SaveFileChooser& chooser)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Lives just as long as the export call below, which must not keep a reference to it.
    MidiExportSeam seam (*this);
    harlune::exportMidi (seam, chooser);
}

} // namespace harlune
