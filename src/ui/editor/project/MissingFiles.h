#pragma once

#include "ui/editor/InfoWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <set>
#include <vector>

/** Finding the audio files of a project that are not where it says: which tracks are missing,
    and the transfer-file window that looks for them again, in another folder, or lets them go.

    Message thread only. */
namespace harlune
{

struct TrackPath
{
    int32_t trackId = 0;
    juce::String path;

    bool operator== (const TrackPath&) const = default;
};

/** The last element of a path: after the last backslash when there is one (a path written on
    another system), else after the last "/"; the whole path when it has neither. */
juce::String fileNameOfPath (const juce::String& path);

/** The ids whose path is not empty and either holds ":" (written on another system) or names no
    file here. */
std::set<int32_t> collectMissingSourceTracks (const std::vector<TrackPath>& tracks);

/** What the transfer-file look-up needs of its editor. The editor also shows the window, so it
    is the window's host as well. */
class TransferFilesEditor : public virtual InfoWindowHost
{
public:
    /** The waiting tracks whose player has no audio reader yet, in id order, with their paths. */
    virtual std::vector<TrackPath> getPendingTransferTracks() const = 0;
    virtual bool hasWaitingTrack (int32_t trackId) const = 0;
    /** Opens the file and gives the reader to both source readers of the waiting player; false
        when the file gives no reader. */
    virtual bool attachAudioToWaitingTrack (int32_t trackId, const juce::File& file) = 0;
    /** Moves the track's clip from the waiting clips back among the clips. */
    virtual void restoreWaitingClip (int32_t trackId) = 0;
    /** Moves every waiting player whose clip is back among the clips into the playing tracks. */
    virtual void updateAllClips() = 0;
    /** Deletes every waiting player (their clips stay in the waiting clips). */
    virtual void deleteWaitingTracks() = 0;
    virtual void setMissingTransferFilesFlag (bool missing) = 0;
    /** The folder where the plug-ins record transfer files. */
    virtual juce::String getTransferFolder() const = 0;
};

/** What the look-up of the source audio file needs of its editor. */
class SourceFileEditor : public virtual InfoWindowHost
{
public:
    virtual juce::String getSourceAudioPath() const = 0;
    virtual void setSourceAudioPath (const juce::String& path) = 0;
    /** A reader through the one opening place, or null. */
    virtual std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file) = 0;
    /** Gives the source to both source readers of every playing track that has none yet. */
    virtual void attachSourceToTracks (const juce::File& file) = 0;
    virtual void setDocumentLoaded() = 0;
    virtual void setMissingSourceFileFlag (bool missing) = 0;
};

/** A reader for the source audio file. A path with a backslash (written on another system) is
    not opened. With ask set, the modal window (mode 3) asks until a readable file is chosen or
    the user cancels; with attach set, the tracks without audio get the file found. */
std::unique_ptr<juce::AudioFormatReader> askForMissingSourceFile (SourceFileEditor& editor, bool ask, bool attach);

/** Gives their audio to the listed tracks that are not missing and still wait, and takes them
    off the list; then brings the tracks whose clips are back into play. */
void resolveTransferTracks (TransferFilesEditor& editor, std::vector<TrackPath>& tracks, const std::set<int32_t>& missing);

/** Resolves what can be found; when nothing is missing any more, the waiting tracks go and the
    flag clears; otherwise the non-modal transfer-file window (mode 6) lists what is missing. */
void askForMissingTransferFiles (TransferFilesEditor& editor);

/** The transfer-file window's answer: -1 discard the waiting tracks, 1 look in the chosen folder,
    0 try again. Each asks again for what is still missing. */
void missingTransferFilesCallback (int result, InfoWindowHost* editor, InfoWindow* window);

} // namespace harlune
