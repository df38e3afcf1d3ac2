#pragma once

#include "ui/editor/ExportDialogEditor.h"
#include "ui/widgets/MenuLookAndFeels.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace harlune
{

/** The modal "Audio Export" panel drawn inside the editor: format, sample rate, resolution,
    channels, background and cycle choices. Export stores the choices, asks for the file, stops
    playback and the preview, waits for a running render step, resets the engines and starts
    the editor's export task. Message thread only. */
class ExportDialog : public juce::Component,
                     private juce::ComponentListener
{
public:
    ExportDialog (ExportDialogEditor& editor, juce::PropertiesFile& settings);
    ~ExportDialog() override;

    /** Shows the dialog over the editor (ignored while it is modal already). */
    void show();
    /** Leaves the modal state and the editor; clears the commands-disabled flag. */
    void close();
    /** The Export action. */
    void startExport();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::ComboBox& getCombo (int row) noexcept { return rows[(size_t) row].combo; }
    juce::Label& getLabel (int row) noexcept { return rows[(size_t) row].label; }
    juce::ToggleButton& getBackgroundToggle() noexcept { return backgroundToggle; }
    juce::ToggleButton& getCycleToggle() noexcept { return cycleToggle; }
    juce::TextButton& getExportButton() noexcept { return exportButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    const std::vector<int>& getBitDepths() const noexcept { return bitDepths; }
    const std::vector<int>& getSampleRates() const noexcept { return sampleRates; }

    enum Row { formatRow = 0, sampleRateRow = 1, resolutionRow = 2, channelRow = 3 };

private:
    struct ComboRow
    {
        juce::Label label;
        juce::ComboBox combo;
    };

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void formatChanged();
    juce::AudioFormat& selectedFormat();
    void centreInEditor();

    ExportDialogEditor& editor;
    juce::PropertiesFile& settings;
    juce::Font labelFont;
    ComboBoxLookAndFeel comboLookAndFeel;
    SideBarButtonLookAndFeel toggleLookAndFeel;
    std::array<ComboRow, 4> rows;
    juce::ToggleButton backgroundToggle { "Include Background Track" };
    juce::ToggleButton cycleToggle { "Export Cycle Area Only" };
    juce::TextButton exportButton { "Export" };
    juce::TextButton cancelButton { "Cancel" };
    std::vector<int> bitDepths;
    std::vector<int> sampleRates;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    JUCE_DECLARE_NON_COPYABLE (ExportDialog)
};

} // namespace harlune
