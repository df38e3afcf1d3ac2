/*
 * Answers the export dialog's questions about its editor from public members that a test sets
 * beforehand, and counts or stores what the dialog asks for. The export is not faked:
 * getExportTask hands out a real ExportTask that works on exportEditor, the same object that
 * supplies the clip, the analysis, the locks and the render state. A test starts an export through
 * the dialog and then calls finishExport, which stands in for the timer that would otherwise
 * finish it.
 */
#pragma once

#include "dsp/ExportTask.h"
#include "dsp/FakeExportEditor.h"
#include "dsp/TrackPlayer.h"
#include "model/Clip.h"
#include "support/Waiting.h"
#include "ui/editor/ExportDialogEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace harlune::test
{

/** The editor as the export dialog sees it, over a FakeExportEditor's document and a real
    export task; the save chooser answers from chosenFile (none: the user cancels). */
class FakeExportDialogEditor : public ExportDialogEditor
{
public:
    FakeExportDialogEditor() { component.setSize (800, 500); }

    juce::Component& getEditorComponent() override { return component; }
    void setCommandsDisabled (bool disabled) override { commandsDisabled = disabled; }
    std::optional<ExportTrack> getExportTrack() override
    {
        // An empty result is how the dialog learns that there is nothing to export; a test gets it
        // by clearing hasTrack.
        if (! hasTrack)
            return std::nullopt;
        return ExportTrack { 0, exportEditor.render.arrangement.getClip (0), exportEditor.player,
                             &exportEditor.render.analysisOf (0), sourceChannels };
    }
    CycleRange getCycleRange() const override { return cycle; }
    juce::AudioFormatReader* getBackgroundReader() override { return exportEditor.getBackgroundReader(); }
    void stopPreviewPlayback() override { ++previewStops; }
    void stopPlaybackForExport() override
    {
        exportEditor.render.setPlaying (false);
        // The hook runs after playing was switched off, so a test that looks at the render state
        // from it sees playback already stopped.
        if (onPlaybackStopped)
            onPlaybackStopped();
    }
    juce::CriticalSection& getDocumentLock() override { return exportEditor.render.getDocumentLock(); }
    EditorRenderState& getRenderState() override { return exportEditor.render.state; }
    ExportTask& getExportTask() override { return task; }
    juce::String getStoredExportName() const override { return storedName; }
    void clearStoredExportName() override { storedName = {}; }
    juce::File getSourceAudioFile() const override { return sourceFile; }
    juce::File getLastExportFolder() const override { return lastFolder; }
    void setLastExportFolder (const juce::File& folder) override { lastFolder = folder; }
    juce::File chooseExportFile (const juce::File& initial, const juce::String& pattern) override
    {
        ++chooserShown;
        chooserInitial = initial;
        chooserPattern = pattern;
        return chosenFile;
    }
    void showInformation (const juce::String& title, const juce::String& reason) override
    {
        exportEditor.showInformation (title, reason);
    }

    /** Waits for the task's thread and lets its timer close the panel. */
    void finishExport()
    {
        // On a timeout this returns from finishExport alone, so the timer callback does not run on
        // a task that is still exporting.
        ASSERT_TRUE (waitUntil ([this] { return ! task.isExporting(); }));
        task.timerCallback();
    }

    FakeExportEditor exportEditor;
    // Keep this below exportEditor: the task is constructed with it, and members are destroyed in
    // reverse order, so the task goes first.
    ExportTask task { exportEditor };
    juce::Component component;
    bool commandsDisabled = false;
    bool hasTrack = true;
    int sourceChannels = 2;
    CycleRange cycle;
    int previewStops = 0;
    std::function<void()> onPlaybackStopped;
    juce::String storedName;
    juce::File sourceFile { "/music/take.wav" };
    juce::File lastFolder;
    juce::File chosenFile;
    juce::File chooserInitial;
    juce::String chooserPattern;
    int chooserShown = 0;
};

} // namespace harlune::test
