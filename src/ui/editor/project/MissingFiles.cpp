/*
 * Looks up audio files that a project names and asks the user about those it can't find. The
 * source file is handled in one modal loop that ends with a reader or a cancel. Transfer files go
 * round through a window instead: askForMissingTransferFiles() attaches what exists and lists the
 * rest, and the window's callback acts on the answer and calls it again, until nothing is missing.
 * The state between rounds is held by the editor, whose pending tracks are fetched afresh each
 * time.
 */
#include "ui/editor/project/MissingFiles.h"

namespace harlune
{

juce::String fileNameOfPath (const juce::String& path)
{
    // The backslash wins when both separators occur: "D:\mix\a/b.wav" gives "a/b.wav".
    if (path.containsChar ('\\'))
        return path.fromLastOccurrenceOf ("\\", false, false);
    if (path.containsChar ('/'))
        return path.fromLastOccurrenceOf ("/", false, false);
    return path;
}

std::set<int32_t> collectMissingSourceTracks (const std::vector<TrackPath>& tracks)
{
    std::set<int32_t> missing;
    for (const auto& t : tracks)
    {
        if (t.path.isEmpty())
            continue;
        // A path from another system is never opened: it is not a path here.
        if (t.path.containsChar (':') || ! juce::File::isAbsolutePath (t.path) || ! juce::File (t.path).existsAsFile())
            missing.insert (t.trackId);
    }
    return missing;
}

std::unique_ptr<juce::AudioFormatReader> askForMissingSourceFile (SourceFileEditor& editor, bool ask, bool attach)
{
    auto path = editor.getSourceAudioPath();
    auto name = fileNameOfPath (path);
    auto openPath = [&editor] (const juce::String& p) -> std::unique_ptr<juce::AudioFormatReader> {
        if (p.containsChar ('\\') || ! juce::File::isAbsolutePath (p))
            return nullptr;
        return editor.openAudioFile (juce::File (p));
    };

    auto reader = openPath (path);
    // Without asking, the result may be null, and the editor's path and flags stay untouched.
    if (! ask)
        return reader;

    while (reader == nullptr)
    {
        const auto answer = showInfoWindow (editor, 3, "Error",
                                            "Could not find the source audio file:\n\n" + name
                                                + "\n\nYou can set a path where the audio file is located.",
                                            true, nullptr);
        if (answer.result != 0)
            return nullptr;
        path = answer.chosenPath;
        // Stored before it is tried, so if this file can't be opened either, the next window names
        // it, and a cancel then leaves this path in the editor.
        editor.setSourceAudioPath (path);
        name = juce::File (path).getFileName();
        reader = openPath (path);
    }

    if (attach)
        editor.attachSourceToTracks (juce::File (path));
    editor.setDocumentLoaded();
    editor.setMissingSourceFileFlag (false);
    return reader;
}

void resolveTransferTracks (TransferFilesEditor& editor, std::vector<TrackPath>& tracks, const std::set<int32_t>& missing)
{
    // The iterator advances by hand because erase() already returns the next entry. With tracks 1,
    // 2, 3 all waiting and 2 missing, 1 and 3 are erased and 2 stays, which keeps its path at hand
    // for the caller's message.
    for (auto entry = tracks.begin(); entry != tracks.end();)
    {
        if (missing.count (entry->trackId) > 0 || ! editor.hasWaitingTrack (entry->trackId))
        {
            ++entry;
            continue;
        }
        if (editor.attachAudioToWaitingTrack (entry->trackId, juce::File (entry->path)))
            editor.restoreWaitingClip (entry->trackId);
        entry = tracks.erase (entry);
    }
    // Must follow the loop: it brings into play the players whose clips restoreWaitingClip() has
    // just put back.
    editor.updateAllClips();
}

void askForMissingTransferFiles (TransferFilesEditor& editor)
{
    auto tracks = editor.getPendingTransferTracks();
    const auto missing = collectMissingSourceTracks (tracks);
    resolveTransferTracks (editor, tracks, missing);

    if (missing.empty())
    {
        // Comes after resolveTransferTracks(), when the players that got their audio and their
        // clip back have left the waiting tracks and so escape the deletion.
        editor.deleteWaitingTracks();
        editor.setMissingTransferFilesFlag (false);
        return;
    }

    juce::String text = "Could not find following Harlune transfer files:\n\n";
    for (const auto id : missing)
        for (const auto& t : tracks)
            if (t.trackId == id)
                text << "    " << fileNameOfPath (t.path) << "\n";
    text << "\nPlease copy these files to:\n\n    " << editor.getTransferFolder() << "\n\nand click Retry. \n\n"
         << "You can also set a directory where these audio files are located.";

    showInfoWindow (editor, 6, "Error", text, false, missingTransferFilesCallback);
}

void missingTransferFilesCallback (int result, InfoWindowHost* host, InfoWindow* window)
{
    auto* editor = dynamic_cast<TransferFilesEditor*> (host);
    if (editor == nullptr)
        return;

    if (result == -1)
    {
        editor->deleteWaitingTracks();
        editor->setMissingTransferFilesFlag (false);
    }
    else if (result == 1 && window != nullptr)
    {
        auto folder = window->getChosenPath();
        if (! folder.endsWithChar ('/'))
            folder << "/";
        auto tracks = editor->getPendingTransferTracks();
        // Only this local copy gets the new folder: "/old/a.wav" with "/new" chosen is tried as
        // "/new/a.wav". A track not found there is looked up under the editor's own path again in
        // the call below.
        for (auto& t : tracks)
            t.path = folder + fileNameOfPath (t.path);
        resolveTransferTracks (*editor, tracks, collectMissingSourceTracks (tracks));
    }
    // Runs after a discard too; with no waiting players left, the pending list is empty and no
    // window opens.
    askForMissingTransferFiles (*editor);
}

} // namespace harlune
