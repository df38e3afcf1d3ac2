#pragma once

#include "ui/editor/InfoWindow.h"
#include "ui/editor/project/ProjectRecord.h"
#include "ui/editor/SaveFileChooser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <map>

/** Saving, "Save As" and opening files for one editor, through what the editor offers for them:
    the record of its document, its paths and flags, and its windows.

    Message thread only. */
namespace harlune
{

/** The host audio sources that a plug-in's state reader offers a project, by source key: the
    host's key of the audio source, 0 for a key the project names and the host has no source for
    (the reader adds those). Empty in the standalone program. */
using HostSourceTable = std::map<juce::String, uint64_t>;

/** What the save and open commands need of their editor. */
class ProjectEditor : public virtual InfoWindowHost
{
public:
    // Saving
    /** The whole document as a record (the model part through gatherArrangement). */
    virtual std::unique_ptr<ProjectRecord> gatherProjectRecord() = 0;
    virtual juce::String getProjectPath() const = 0;
    virtual void setProjectPath (const juce::String& path) = 0;
    virtual juce::String getSourceAudioPath() const = 0;
    virtual void setSourceAudioPath (const juce::String& path) = 0;
    /** Clears the document-changed flag and, in a tab, updates the window's edited mark. */
    virtual void clearDocumentChanged() = 0;
    /** In a tab: puts the path first in the recent files and renames the tabs. */
    virtual void addToRecentFiles (const juce::String& path) = 0;

    // Opening
    virtual bool isStandalone() const = 0;
    virtual bool isPluginEditor() const = 0;
    virtual juce::String getDocumentId() const = 0;
    /** Stops playback and processing for a load; in the standalone program also clears the
        track data, taking the playback lock and then the document lock and destroying the data
        only after both are released. */
    virtual void stopForLoading() = 0;
    /** In a plug-in opening a new audio file: removes the old tracks and sources. */
    virtual void replaceDocumentTracks() = 0;
    /** The reader for a sound file through the one opening place, or null. */
    virtual std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file) = 0;
    /** In a tab that has at least one other: closes this editor's tab. */
    virtual void closeTabIfOneOfSeveral() = 0;
    virtual void setDocumentLoaded() = 0;
    /** Hands the reader to the analysis (nothing happens without an analysis task). */
    virtual void queueAnalysis (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& path,
                                bool fromRecording) = 0;
    /** Applies a parsed record to the editor (players, model, panels, bars). In the standalone
        program the stored output rate is read and dropped: the device's rate stays. The track
        bindings are looked up in sources (keys it lacks are added with no source). False when
        the load failed after the header (Cancel in the source-file window, a track without a
        reader, a player record no player can be made from). */
    virtual bool applyProjectRecord (ProjectRecord& record, HostSourceTable& sources) = 0;
    /** Empties the editor after a load that failed half way. */
    virtual void clearDocument() = 0;
    /** Standalone: every track's rate ratio against the output rate, ring buffers and FIFOs
        reset, the background track resynchronised. */
    virtual void resynchroniseTracks() = 0;
    virtual void setNewerVersionFlag (bool newer) = 0;
    virtual void setDamagedDataFlag (bool damaged) = 0;
};

/** Writes the document to the file, keeping an existing file unless the whole new one was
    written. Then the changed flag clears, the path and the recent files follow; on failure a
    modal "Error" window says why and they all stay. */
void saveProject (ProjectEditor& editor, const juce::File& file);

/** "Save..." for "*.hrp" from the project file, else from the source audio file with ".hrp";
    saves when the user confirms. */
void saveProjectAs (ProjectEditor& editor, SaveFileChooser& chooser);

/** The file the "Save As" dialog starts at. */
juce::File initialProjectFile (const juce::String& projectPath, const juce::String& sourceAudioPath);

/** Opens a project (".hrp", compared exactly) or a sound file; true when the file was taken. A
    project that holds no track is refused with the damaged-data window. */
bool openFile (ProjectEditor& editor, const juce::File& file, bool fromRecording);

/** Reads a project from a stream (a plug-in's stored state) with the host's sources and applies
    it; true when the document was loaded. Damaged data sets the damaged-data flag, a newer
    version shows its window in the standalone program and sets its flag in the plug-ins. */
bool readProject (ProjectEditor& editor, juce::InputStream& stream, HostSourceTable& sources);

void showDamagedDataMessage (ProjectEditor& editor);
void showNewerVersionMessage (ProjectEditor& editor);

} // namespace harlune
