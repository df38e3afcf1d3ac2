#pragma once

#include "dsp/RenderEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

namespace harlune
{

class Clip;
class EditorRenderState;
class ExportTask;
class TrackAnalysis;
class TrackPlayer;

/** Track 0 of a document as the export takes it. */
struct ExportTrack
{
    int32_t trackId = 0;
    const Clip* clip = nullptr;
    TrackPlayer* player = nullptr;
    const TrackAnalysis* analysis = nullptr;
    int sourceChannels = 0;
};

/** What the export dialog needs of the editor that owns it. Message thread only. */
class ExportDialogEditor
{
public:
    virtual ~ExportDialogEditor() = default;

    /** The editor's component: the dialog is shown inside it and follows its size. */
    virtual juce::Component& getEditorComponent() = 0;
    /** Sets or clears the commands-disabled flag and refreshes the menu bar and command states. */
    virtual void setCommandsDisabled (bool disabled) = 0;

    /** Track 0 with its clip and player; nothing when either is missing. */
    virtual std::optional<ExportTrack> getExportTrack() = 0;
    virtual CycleRange getCycleRange() const = 0;
    /** The loaded background file's reader; null when none is loaded. */
    virtual juce::AudioFormatReader* getBackgroundReader() = 0;

    /** Stops a running edit preview and waits for its thread. */
    virtual void stopPreviewPlayback() = 0;
    /** Clears the playing and rendering-on flags; in the standalone program sets the real-time
        flag. A render step may still be running when this returns. */
    virtual void stopPlaybackForExport() = 0;
    /** The document lock, which a render step holds for its whole run. */
    virtual juce::CriticalSection& getDocumentLock() = 0;
    virtual EditorRenderState& getRenderState() = 0;
    virtual ExportTask& getExportTask() = 0;

    /** The export name stored by the editor (empty when none), and its clearing. */
    virtual juce::String getStoredExportName() const = 0;
    virtual void clearStoredExportName() = 0;
    virtual juce::File getSourceAudioFile() const = 0;
    /** The editor's last export folder, shared with the MIDI export; empty until an export. */
    virtual juce::File getLastExportFolder() const = 0;
    virtual void setLastExportFolder (const juce::File& folder) = 0;

    /** The save chooser ("Export...", overwrite warning): the chosen file, or none when the user
        cancels. The editor shows the framework's file chooser (showSaveChooser). */
    virtual juce::File chooseExportFile (const juce::File& initialFile, const juce::String& filePattern) = 0;

    /** The editor's information window. */
    virtual void showInformation (const juce::String& title, const juce::String& reason) = 0;
};

/** The framework's save chooser, modal: the chosen file, or none when cancelled. */
juce::File showSaveChooser (const juce::String& title, const juce::File& initialFile, const juce::String& filePattern);

} // namespace harlune
