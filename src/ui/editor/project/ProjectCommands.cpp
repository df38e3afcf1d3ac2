/*
 * Carries out saving and opening for one editor. openFile() stops the editor, then sends the file
 * by its extension either to the project reader or to the audio opener and analysis. Project files
 * and plug-in state streams meet in applyReadResult(), which applies a loaded record and turns the
 * other outcomes into false. Damage is reported before that point, by a window for a file and by a
 * flag for a stream.
 */
#include "ui/editor/project/ProjectCommands.h"

#include "analysis/AudioFileOpener.h"
#include "ui/editor/project/ProjectContainer.h"

namespace harlune
{

namespace
{
    constexpr int plainError = 0;
    constexpr int damagedData = 1;
    constexpr int newerVersion = 2;

    /** Applies what the reader found; a damaged result is the caller's to report. */
    bool applyReadResult (ProjectEditor& editor, ProjectReadResult& result, HostSourceTable& sources)
    {
        switch (result.status)
        {
            case ProjectReadStatus::damaged:
                return false;
            case ProjectReadStatus::newerVersion:
                if (editor.isStandalone())
                    showNewerVersionMessage (editor);
                else
                    editor.setNewerVersionFlag (true);
                return false;
            // Ends without a window or a flag; callers get the same false as for a load that
            // failed, so false alone doesn't mean that the user was told something.
            case ProjectReadStatus::sameDocument:
                return false;
            case ProjectReadStatus::loaded:
                break;
        }

        // The record is used only here, after every status but loaded has returned.
        const bool applied = editor.applyProjectRecord (*result.record, sources);
        if (! applied && editor.isStandalone())
            editor.clearDocument();
        // Runs after success and failure alike, and after clearDocument(), so it works on the
        // tracks that are left.
        if (editor.isStandalone())
            editor.resynchroniseTracks();
        return applied;
    }

    bool loadProject (ProjectEditor& editor, const juce::File& file)
    {
        auto result = readProjectFile (file, editor.getDocumentId());
        // A project without a track (what saving an editor with nothing open once wrote) holds
        // nothing to open: it is a file that cannot be used, said as for damaged data.
        const bool trackless = result.status == ProjectReadStatus::loaded && result.record->trackSection.tracks.empty();
        // The trackless test checks the status first, so the record is not dereferenced for a
        // result that was not loaded. A newer version or the same document passes on to
        // applyReadResult().
        if (result.status == ProjectReadStatus::damaged || trackless)
        {
            showDamagedDataMessage (editor);
            return false;
        }
        // A file comes with no host sources. Keys that applyProjectRecord() adds to this table are
        // discarded with it on return.
        HostSourceTable noSources;
        if (! applyReadResult (editor, result, noSources))
            return false;
        // Set only after a successful load, so that a later save is not pointed at a project that
        // failed to open.
        editor.setProjectPath (file.getFullPathName());
        return true;
    }

    bool openAudio (ProjectEditor& editor, const juce::File& file, bool fromRecording)
    {
        if (! fromRecording && editor.isPluginEditor())
            editor.replaceDocumentTracks();

        auto reader = editor.openAudioFile (file);
        if (reader == nullptr)
        {
            showInfoWindow (editor, plainError, "Error", AudioFileOpener::unreadableFileMessage, true, nullptr);
            editor.closeTabIfOneOfSeveral();
            return false;
        }

        // A recording goes to the analysis only: it neither becomes the document's source path nor
        // marks the document as loaded here.
        if (! fromRecording)
        {
            editor.setSourceAudioPath (file.getFullPathName());
            editor.setDocumentLoaded();
        }
        editor.queueAnalysis (std::move (reader), file.getFullPathName(), fromRecording);
        // True means that the file opened and its reader was handed on; it says nothing about the
        // outcome of the analysis.
        return true;
    }
}

void saveProject (ProjectEditor& editor, const juce::File& file)
{
    const auto record = editor.gatherProjectRecord();
    // A null record becomes a failed result, so it takes the same error window as a write failure
    // and never reaches the lines that clear the changed flag.
    const auto result = record != nullptr ? writeProjectFile (file, *record) : juce::Result::fail ("Nothing to save.");
    if (result.failed())
    {
        showInfoWindow (editor, plainError, "Error",
                        "Could not save the project:\n\n" + file.getFullPathName() + "\n\n" + result.getErrorMessage(),
                        true, nullptr);
        return;
    }

    editor.clearDocumentChanged();
    editor.setProjectPath (file.getFullPathName());
    editor.addToRecentFiles (file.getFullPathName());
}

juce::File initialProjectFile (const juce::String& projectPath, const juce::String& sourceAudioPath)
{
    if (projectPath.isNotEmpty())
        return juce::File (projectPath);
    // A source path that is not absolute here gives an empty file, as juce::File expects absolute
    // paths. Otherwise "/takes/song.wav" gives "/takes/song.hrp".
    if (sourceAudioPath.isEmpty() || ! juce::File::isAbsolutePath (sourceAudioPath))
        return {};
    return juce::File (sourceAudioPath).withFileExtension (".hrp");
}

void saveProjectAs (ProjectEditor& editor, SaveFileChooser& chooser)
{
    const auto initial = initialProjectFile (editor.getProjectPath(), editor.getSourceAudioPath());
    // A cancelled dialog gives no file, and the document, its path and its changed flag stay as
    // they were.
    if (const auto chosen = chooser.chooseFileToSave ("Save...", initial, "*.hrp"))
        saveProject (editor, *chosen);
}

bool openFile (ProjectEditor& editor, const juce::File& file, bool fromRecording)
{
    // Comes before either branch, since both go on to change what playback and processing may be
    // using.
    editor.stopForLoading();
    // The case counts: "song.HRP" is handed to the audio opener. For a project, fromRecording has
    // no effect.
    if (file.getFileExtension() == ".hrp")
        return loadProject (editor, file);
    return openAudio (editor, file, fromRecording);
}

bool readProject (ProjectEditor& editor, juce::InputStream& stream, HostSourceTable& sources)
{
    auto result = readProjectContainer (stream, editor.getDocumentId());
    // Damage is caught here because applyReadResult() returns false for it without telling anyone.
    // Unlike a project file, a stream with no tracks is not refused at this point.
    if (result.status == ProjectReadStatus::damaged)
    {
        editor.setDamagedDataFlag (true);
        return false;
    }
    // The caller's table is passed through, so keys added while applying remain visible to it
    // afterwards.
    return applyReadResult (editor, result, sources);
}

// In the standalone program these two windows are modal, as the unreadable-audio one is: a file
// that fails to open into a new tab closes that tab again, and a window left open on it went
// with it unseen. The plug-ins show them later, from their flags, without waiting.

void showDamagedDataMessage (ProjectEditor& editor)
{
    showInfoWindow (editor, damagedData, "Damaged Data...", "Harlune could not load the project because the data is damaged.",
                    editor.isStandalone(), nullptr);
    // Cleared once the window has been requested, so the flag doesn't call for the same message
    // again.
    editor.setDamagedDataFlag (false);
}

void showNewerVersionMessage (ProjectEditor& editor)
{
    showInfoWindow (editor, newerVersion, "Version too old...",
                    juce::String ("Harlune could not load the project ") + "because it was saved with a newer version of Harlune, "
                        + "please download the latest version of Harlune.",
                    editor.isStandalone(), nullptr);
    editor.setNewerVersionFlag (false);
}

} // namespace harlune
