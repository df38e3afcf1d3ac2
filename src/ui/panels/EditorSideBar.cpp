#include "ui/panels/EditorSideBar.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginBase.h"
#include "ui/panels/PreviewAutoCycleChooser.h"

namespace harlune
{

EditorSideBar::EditorSideBar (MainComponent& e, TrackPanel& trackPanel, juce::PropertiesFile& settings)
    : editor (e),
      sideBar (*this, trackPanel, settings)
{
    sideBar.backgroundPanSlider.onValueChange = [this]
    { editor.setBackgroundPan ((float) sideBar.backgroundPanSlider.getValue()); };
    editor.setBackgroundPan ((float) sideBar.backgroundPanSlider.getValue());
}

// The editor detaches the background source from its transport in its destructor's body, before
// its members (this one and, earlier, the transport) go.
EditorSideBar::~EditorSideBar() = default;

juce::Component& EditorSideBar::getEditorComponent()
{
    return editor;
}

const Clock& EditorSideBar::getClock() const
{
    return editor.getClock();
}

bool EditorSideBar::hasStandaloneProcessor() const
{
    return editor.getSession().isStandaloneSession();
}

bool EditorSideBar::hasAraBinding() const
{
    return editor.getSession().isHostBound();
}

HostKind EditorSideBar::getHostKind() const
{
    // The editor records its host after it has built its panels: ask the detection directly.
    return editor.isConstructed() ? editor.getHostKind() : detectHostKind();
}

uint64_t EditorSideBar::getProjectKey() const
{
    if (auto* binding = editor.getHostDocumentBinding())
        return binding->getDocumentKey();
    if (auto* base = editor.getPluginBase())
        return base->timeMapKey;
    return 0;
}

bool EditorSideBar::isConstructed() const
{
    return editor.isConstructed();
}

bool EditorSideBar::areCommandsDisabled() const
{
    return editor.areCommandsDisabled();
}

void EditorSideBar::markDocumentChanged()
{
    editor.markDocumentChanged (-1, false);
}

void EditorSideBar::refreshCommandsAndMenus()
{
    editor.commandStatusChanged();
}

void EditorSideBar::rebuildShortcutEntries()
{
    editor.rebuildShortcutEntries();
}

void EditorSideBar::setHostTempo (double bpm, int numerator, int denominator)
{
    sideBar.setHostTempo (bpm, numerator, denominator);
    sideBar.updateTempoControls (false, false);
}

void EditorSideBar::showShortcutsPanel()
{
    editor.showShortcutsPanel();
}

void EditorSideBar::showError (const juce::String& title, const juce::String& text)
{
    editor.showInformation (title, text);
}

bool EditorSideBar::openBackgroundFile (const juce::File& file)
{
    auto reader = opener.open (file);
    if (reader == nullptr)
        return false;

    const double rate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    source->setLooping (true);
    // The transport swaps sources under its own lock; the old one goes after the swap.
    editor.getBackgroundTransport().setSource (source.get(), 0, nullptr, rate, (int) source->getAudioFormatReader()->numChannels);
    backgroundSource = std::move (source);
    editor.setBackgroundReader (backgroundSource->getAudioFormatReader());
    editor.syncBackgroundTrack();
    // The curve behind the notes is read from a reader of its own, off the message thread.
    editor.measureBackgroundLevels (opener.open (file));
    return true;
}

void EditorSideBar::removeBackgroundTrack()
{
    editor.setTransportState (false);
    editor.setBackgroundReader (nullptr);
    editor.getBackgroundTransport().setSource (nullptr);
    backgroundSource.reset();
    editor.clearBackgroundLevels();
}

void EditorSideBar::setMainControlValue (int32_t editKind, float value)
{
    editor.setMainControlValue (editKind, value);
}

PreviewRangeSettings EditorSideBar::getPreviewRangeSettings() const
{
    // The chooser's rows are the track panel's range modes.
    const auto extensions = sideBar.getPreviewAutoCycleAdd();
    return { sideBar.getPreviewMode(), sideBar.getAutoCycleMode(), sideBar.getPreviewEditingMode(),
             firstOfExtensionPair (extensions), secondOfExtensionPair (extensions) };
}

CycleRange EditorSideBar::getCycleRange() const
{
    return editor.getCycleRange();
}

void EditorSideBar::setCycleBounds (float start, float end)
{
    // The time bar's range is the one its listeners copy into the editor: both take the snapped
    // range, so that the time bar's change message does not bring the old one back.
    editor.getTimeRuler().setCycleRange ({ start, end });
    auto cycle = editor.getCycleRange();
    cycle.start = start;
    cycle.end = end;
    editor.setCycleRange (cycle);
}

bool EditorSideBar::isCycleButtonEnabled() const
{
    return editor.isCycleButtonEnabled();
}

double EditorSideBar::getCyclePlayPosition() const
{
    if (editor.getSession().isStandaloneSession())
        return editor.getMainTrackTime();
    const auto* base = editor.getPluginBase();
    return base != nullptr ? (double) base->hostTime.load (std::memory_order_relaxed) : 0.0;
}

bool EditorSideBar::isPlaying() const
{
    return editor.isTransportPlaying();
}

void EditorSideBar::movePlayMarker (float seconds)
{
    const auto position = (int32_t) std::lround (seconds * editor.getOutputSampleRate());
    editor.setPlayPosition (0, -1, position, true, false, true);
}

void EditorSideBar::notifyTimeBar()
{
    auto& ruler = editor.getTimeRuler();
    ruler.getChangeBroadcaster().sendSynchronousChangeMessage();
    ruler.getComponent().repaint();
}

double EditorSideBar::getPlayTime() const
{
    return editor.getPlayTime();
}

} // namespace harlune
