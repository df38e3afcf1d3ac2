/*
 * Runs the modal export panel, from picking a format to handing an ExportJob to the editor's
 * export task. The format row drives two others: formatChanged() refills the resolution and
 * sample-rate rows, and bitDepths and sampleRates hold the numbers behind their items, index for
 * index. show() and close() mirror each other over the modal state, the component listener, the
 * commands-disabled flag and the place inside the editor. startExport() closes the panel first,
 * then works from the control states that remain, and returns early where a step leaves it nothing
 * to go on with.
 */
#include "ui/editor/ExportDialog.h"

#include "dsp/EditorRenderState.h"
#include "dsp/ExportFile.h"
#include "dsp/ExportTask.h"
#include "dsp/TrackPlayer.h"
#include "ui/editor/FileDialogs.h"
#include "ui/widgets/BrightnessManager.h"

#include <algorithm>

namespace harlune
{
namespace
{

const juce::Colour textColour (0xfff0f0f0);
// A format's own list is filtered through these two tables, so a row offers a value when both the
// format and the table have it.
constexpr int allowedBitDepths[] = { 8, 16, 24, 32 };
constexpr int allowedSampleRates[] = { 22050, 44100, 48000, 88200, 96000, 192000 };

template <size_t N>
bool isAllowed (const int (&allowed)[N], int value)
{
    return std::find (std::begin (allowed), std::end (allowed), value) != std::end (allowed);
}

/** Refills a row with the offered values that are allowed, keeping the selected value where it
    is offered again, else selecting the second item. */
template <size_t N>
void refillRow (juce::ComboBox& combo, std::vector<int>& values, const juce::Array<int>& offered, const int (&allowed)[N],
                const std::function<juce::String (int)>& text)
{
    // The old value has to be read before the row and its list are cleared. It is remembered as a
    // number, not an index, because the same index can mean another value in the new format. -1
    // stands for no selection, as on the first fill.
    const int index = combo.getSelectedItemIndex();
    const int remembered = index >= 0 && index < (int) values.size() ? values[(size_t) index] : -1;
    combo.clear (juce::dontSendNotification);
    values.clear();
    for (const int v : offered)
    {
        if (! isAllowed (allowed, v))
            continue;
        values.push_back (v);
        // The size after push_back gives ids from 1 up, as a combo box reserves id 0 for no
        // selection. Skipped values take no id, so item index i always belongs to values[i].
        combo.addItem (text (v), (int) values.size());
    }
    const auto found = std::find (values.begin(), values.end(), remembered);
    // With 24 remembered and 16 and 24 now listed, found is at position 1 and 24 stays selected
    // although its index may have changed.
    if (remembered >= 0 && found != values.end())
        combo.setSelectedItemIndex ((int) (found - values.begin()), juce::sendNotificationAsync);
    else
        combo.setSelectedId (2, juce::sendNotificationAsync);
}

} // namespace

juce::File showSaveChooser (const juce::String& title, const juce::File& initialFile, const juce::String& filePattern)
{
    // A cancelled chooser yields no value and becomes an empty File, which startExport() tests
    // for.
    return FileDialogs::run ({ FileDialogs::Kind::saveFile, title, initialFile, filePattern, nullptr }).value_or (juce::File());
}

ExportDialog::ExportDialog (ExportDialogEditor& editorToUse, juce::PropertiesFile& settingsToUse)
    : editor (editorToUse),
      settings (settingsToUse),
      labelFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain).withExtraKerningFactor (0.04f))
{
    toggleLookAndFeel.compactLayout = true;

    // 1.
    setBounds (0, 0, 280, 256);
    const char* labels[] = { "Format", "Samplerate", "Resolution", "Output Channels" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i].label.setText (labels[i], juce::dontSendNotification);
        rows[i].label.setFont (labelFont);
        rows[i].label.setColour (juce::Label::textColourId, textColour);
        rows[i].combo.setLookAndFeel (&comboLookAndFeel);
    }
    for (auto* toggle : { &backgroundToggle, &cycleToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, textColour);
        toggle->setLookAndFeel (&toggleLookAndFeel);
        toggle->setToggleState (false, juce::dontSendNotification);
    }

    // 2. The format row fills the rate and resolution rows at once.
    auto& format = rows[formatRow].combo;
    format.addItem ("Aiff", 1);
    format.addItem ("Wav", 2);
    format.addItem ("Flac", 3);
    // The handler is attached before the first selection, and that selection notifies
    // synchronously, so both value lists are filled before the stored indices are applied below.
    format.onChange = [this] { formatChanged(); };
    format.setSelectedId (1, juce::sendNotificationSync);

    // 3.
    auto& channels = rows[channelRow].combo;
    channels.addItem ("1 (Mono)", 1);
    channels.addItem ("2 (Stereo)", 2);
    channels.setSelectedId (1, juce::sendNotificationAsync);

    // 4.
    for (auto& row : rows)
    {
        addAndMakeVisible (row.label);
        addAndMakeVisible (row.combo);
    }
    addAndMakeVisible (backgroundToggle);
    addAndMakeVisible (cycleToggle);
    addAndMakeVisible (exportButton);
    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { close(); };
    exportButton.onClick = [this] { startExport(); };

    // 5. The stored choices are item indices.
    if (settings.containsKey ("LastExportFormat"))
    {
        // Synchronous on purpose: the stored resolution and rate are indices into the lists of the
        // stored format, so the refill has to be finished before the next two calls. A later
        // refill would work on the wrong selection.
        format.setSelectedItemIndex (settings.getIntValue ("LastExportFormat"), juce::sendNotificationSync);
        rows[resolutionRow].combo.setSelectedItemIndex (settings.getIntValue ("LastExportResolution", 0),
                                                        juce::sendNotificationAsync);
        rows[sampleRateRow].combo.setSelectedItemIndex (settings.getIntValue ("LastExportSampleRate", 0),
                                                        juce::sendNotificationAsync);
    }
}

ExportDialog::~ExportDialog()
{
    // Covers destruction while the dialog is still shown; after close() there is nothing left to
    // remove. The editor must outlive the dialog for this call.
    editor.getEditorComponent().removeComponentListener (this);
    for (auto& row : rows)
        row.combo.setLookAndFeel (nullptr);
    backgroundToggle.setLookAndFeel (nullptr);
    cycleToggle.setLookAndFeel (nullptr);
}

juce::AudioFormat& ExportDialog::selectedFormat()
{
    // The ids are those given in the constructor; anything other than 1 or 2 takes Flac, the same
    // fallback as the file extension in startExport().
    switch (rows[formatRow].combo.getSelectedId())
    {
        case 2: return wav;
        case 1: return aiff;
        default: return flac;
    }
}

void ExportDialog::formatChanged()
{
    auto& format = selectedFormat();
    refillRow (rows[resolutionRow].combo, bitDepths, format.getPossibleBitDepths(), allowedBitDepths, [] (int bits) {
        return juce::String (bits) + " Bit" + (bits == 32 ? " (Float)" : "");
    });
    refillRow (rows[sampleRateRow].combo, sampleRates, format.getPossibleSampleRates(), allowedSampleRates, [] (int rate) {
        // Dividing by 1000.0 keeps the fraction: 44100 shows as "44.100 kHz".
        return juce::String::formatted ("%.3f kHz", rate / 1000.0);
    });
}

void ExportDialog::show()
{
    if (isCurrentlyModal())
        return;
    auto track = editor.getExportTrack();
    // The row is only raised to stereo here; for a mono source the previous choice stands.
    if (! track.has_value() || track->sourceChannels >= 2)
        rows[channelRow].combo.setSelectedId (2, juce::sendNotificationAsync);
    // A negative start means there is no cycle range; a range starting at exactly 0 counts.
    cycleToggle.setEnabled (editor.getCycleRange().start >= 0.0f);
    backgroundToggle.setEnabled (editor.getBackgroundReader() != nullptr);
    // startExport() reads the toggle states without asking whether they are enabled, so a choice
    // left from an earlier showing has to be switched off here.
    for (auto* toggle : { &cycleToggle, &backgroundToggle })
        if (! toggle->isEnabled())
            toggle->setToggleState (false, juce::dontSendNotification);
    editor.setCommandsDisabled (true);
    auto& owner = editor.getEditorComponent();
    // Added hidden, so that the panel is centred before it first appears.
    owner.addChildComponent (this);
    centreInEditor();
    setVisible (true);
    // Passing true asks for keyboard focus, which lets Escape and Return reach keyPressed().
    enterModalState (true);
    owner.addComponentListener (this);
}

// Takes the dialog out of the editor without deleting it, so startExport() can go on reading the
// controls afterwards and the choices remain for the next show().
void ExportDialog::close()
{
    exitModalState (0);
    editor.getEditorComponent().removeComponentListener (this);
    editor.setCommandsDisabled (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void ExportDialog::centreInEditor()
{
    const auto& owner = editor.getEditorComponent();
    // Relative to the editor, the parent: in one of 1000 x 700 the 280 x 256 panel sits at (360,
    // 222).
    setTopLeftPosition ((owner.getWidth() - getWidth()) / 2, (owner.getHeight() - getHeight()) / 2);
}

void ExportDialog::componentMovedOrResized (juce::Component&, bool, bool)
{
    centreInEditor();
}

void ExportDialog::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    g.fillAll (scaled (0xff2e2e2eu, m));
    g.setColour (scaled (0xff2a2a2au, m));
    g.fillRect (0, 0, getWidth(), 24);
    g.setColour (textColour);
    g.setFont (labelFont);
    g.drawText ("Audio Export", 0, 0, getWidth(), 24, juce::Justification::centred, true);
    g.setColour (scaled (0xff1e1e1eu, m));
    g.drawRect (getLocalBounds(), 1);
}

bool ExportDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        startExport();
        return true;
    }
    // Unhandled keys are reported as such and travel on to the parent component.
    return false;
}

void ExportDialog::resized()
{
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        // Rows start at y = 36, 68, 100 and 132; the last ends at 152, above the first toggle at
        // 168.
        rows[(size_t) i].label.setBounds (10, 36 + 32 * i, 100, 20);
        rows[(size_t) i].combo.setBounds (getWidth() - 150, 36 + 32 * i, 140, 20);
    }
    backgroundToggle.setBounds (10, 168, 240, 18);
    cycleToggle.setBounds (10, 194, 240, 18);
    exportButton.setBounds (getWidth() - 70, getHeight() - 30, 60, 20);
    cancelButton.setBounds (getWidth() - 140, getHeight() - 30, 60, 20);
}

void ExportDialog::startExport()
{
    // 1.-2.
    close();
    // Written before the checks and the file chooser, so the choices are remembered even when the
    // export is then cancelled.
    settings.setValue ("LastExportFormat", rows[formatRow].combo.getSelectedItemIndex());
    settings.setValue ("LastExportResolution", rows[resolutionRow].combo.getSelectedItemIndex());
    settings.setValue ("LastExportSampleRate", rows[sampleRateRow].combo.getSelectedItemIndex());

    // 3.
    const int rateIndex = rows[sampleRateRow].combo.getSelectedItemIndex();
    const int bitsIndex = rows[resolutionRow].combo.getSelectedItemIndex();
    // The index is -1 when a row has no selection, so both are checked before they subscript the
    // value lists.
    if (rateIndex < 0 || rateIndex >= (int) sampleRates.size() || bitsIndex < 0 || bitsIndex >= (int) bitDepths.size())
        return;
    const double sampleRate = sampleRates[(size_t) rateIndex];
    const int bits = bitDepths[(size_t) bitsIndex];
    const int channels = rows[channelRow].combo.getSelectedId() == 1 ? 1 : 2;
    const bool includeBackground = backgroundToggle.getToggleState();
    const bool cycleOnly = cycleToggle.getToggleState();

    // 4.
    const auto track = editor.getExportTrack();
    // The pointers are dereferenced or handed on further down. Checking them here means that a
    // missing track ends the export before playback is touched.
    if (! track.has_value() || track->clip == nullptr || track->player == nullptr || track->analysis == nullptr)
        return;

    // 5. Playback and preview stop; a render step that is still running holds the document
    // lock until it returns, so taking the lock once waits for it.
    editor.stopPreviewPlayback();
    editor.stopPlaybackForExport();
    {
        // The lock is released again at the closing brace, so it is not held while the file
        // chooser is open. The stop calls have to come first, or the wait could end with rendering
        // still switched on.
        const juce::ScopedLock waitForRenderStep (editor.getDocumentLock());
    }

    // 6.-7. The file.
    const auto formatText = rows[formatRow].combo.getText();
    const juce::String extension = formatText == "Aiff" ? ".aiff" : formatText == "Wav" ? ".wav" : ".flac";
    const auto source = editor.getSourceAudioFile();
    const auto base = editor.getStoredExportName().isNotEmpty() ? editor.getStoredExportName()
                                                                 : source.getFileNameWithoutExtension();
    auto folder = editor.getLastExportFolder();
    if (folder == juce::File())
        folder = source.getParentDirectory();
    // For a source "Take.wav", no stored name and the Wav format, this suggests "TakeExport.wav"
    // with the pattern "*.wav".
    const auto chosen = editor.chooseExportFile (folder.getChildFile (base + "Export" + extension), "*" + extension);
    // Cancelling leaves the last export folder, the engines and the stored name as they were.
    if (chosen == juce::File())
        return;
    editor.setLastExportFolder (chosen.getParentDirectory());

    // 8. Every engine starts afresh.
    for (auto& set : editor.getRenderState().engineSets)
    {
        for (auto& engine : set->engines)
            if (engine != nullptr)
                engine->reset();
        // Voice engines come in pairs, and either half may be null.
        for (auto& [first, second] : set->voiceEngines)
            for (auto* engine : { first.get(), second.get() })
                if (engine != nullptr)
                    engine->reset();
    }

    // 9. The writer, on a temporary file beside the chosen one.
    juce::String failure;
    auto file = ExportFile::create (chosen, selectedFormat(), sampleRate, channels, bits, failure);
    if (file == nullptr)
    {
        editor.showInformation ("Audio Export Failed", failure);
        return;
    }

    // 10. The range.
    auto* background = includeBackground ? editor.getBackgroundReader() : nullptr;
    // Without a background, because the toggle is off or no reader is loaded, length and rate go
    // in as 0. The job's flag below follows the same pointer, so the range and the job agree.
    const auto range = computeExportRange (*track->analysis, *track->clip, track->player->sampleRate, sampleRate,
                                           background != nullptr ? background->lengthInSamples : 0,
                                           background != nullptr ? background->sampleRate : 0.0, editor.getCycleRange(),
                                           cycleOnly);
    ExportJob job;
    // The job takes over the file, while clip and player are plain pointers it does not own; they
    // have to stay valid while the task uses them.
    job.file = std::move (file);
    job.clip = track->clip;
    job.player = track->player;
    job.trackId = track->trackId;
    job.start = range.start;
    job.length = range.length;
    job.includeBackground = background != nullptr;
    job.fadeIn = range.fadeIn;
    job.fadeOut = range.fadeOut;

    // 11.-13.
    auto& task = editor.getExportTask();
    task.prepare (std::move (job));
    task.start();
    // Cleared only once the task was started, so a cancelled or failed attempt suggests the same
    // name again.
    editor.clearStoredExportName();
}

} // namespace harlune
