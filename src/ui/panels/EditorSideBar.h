/*
 * Joins one side bar to one editor through a two-way adapter. Calls from the editor come in
 * through SideBarPanel and mostly go straight on to the SideBar member, while the side bar's own
 * requests come in through SideBarEditor and are answered by the same object. The side bar is held
 * by value, so whoever owns the adapter owns the component as well. The side bar already calls
 * back while it is being constructed, so the order of the members matters.
 */
#pragma once

#include "analysis/AudioFileOpener.h"
#include "ui/editor/EditorPanels.h"
#include "ui/panels/SideBar.h"
#include "ui/panels/SideBarEditor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace harlune
{

class MainComponent;

/** The side bar as an editor builds it: the editor's SideBarPanel over a SideBar, and the side
    bar's SideBarEditor over the editor component. It owns the background track's reader source,
    which plays in the editor's background transport.

    Threads: message thread only. The editor's audio callback reads the background transport,
    whose own lock guards the exchange of its source. */
class EditorSideBar final : public SideBarPanel,
                            public SideBarEditor
{
public:
    EditorSideBar (MainComponent& editor, TrackPanel& trackPanel, juce::PropertiesFile& settings);
    ~EditorSideBar() override;

    SideBar& getSideBar() noexcept { return sideBar; }

    // SideBarPanel
    juce::Component& getComponent() override { return sideBar; }
    // Commands are handled by the side bar, not by this adapter. The pointer is borrowed and stays
    // valid as long as this object lives.
    juce::ApplicationCommandTarget* getCommandTarget() override { return &sideBar; }
    // Carries a value from the editor to the side bar. setMainControlValue below takes the same
    // arguments in the opposite direction, so the two must not be swapped.
    void setMainControl (int32_t editKind, float value) override { sideBar.setMainControl (editKind, value); }
    void setBpmText (double beatsPerMinute) override { sideBar.setBpmText (beatsPerMinute); }
    int64_t getScale() const override { return sideBar.getScale(); }
    void selectScaleRoot (int root) override { sideBar.selectScaleRoot (root); }
    void selectScaleIndex (int scaleIndex) override { sideBar.selectScaleIndex (scaleIndex); }
    void enableDetectedScalesButton() override { sideBar.enableDetectedScalesButton(); }
    bool showsMidiReference() const override { return sideBar.showsMidiReference(); }
    int getDoubleClickSnap() const override { return sideBar.getDoubleClickSnap(); }
    PreviewRangeSettings getPreviewRangeSettings() const override;
    void loadMidiReferenceFile (const juce::File& file) override { sideBar.loadMidiReferenceFile (file); }
    SideBarProjectState getProjectState() override { return sideBar.getProjectState(); }
    void setProjectState (const SideBarProjectState& state) override { sideBar.setProjectState (state); }
    void togglePreviewEditingSound() override { sideBar.togglePreviewEditingSound(); }
    void toggleScrollCursor() override { sideBar.toggleScrollCursor(); }
    void closeDetectedScalesChooser() override { sideBar.closeDetectedScalesChooser(); }
    // The target has a different name on purpose: in PreviewAutoCycleChooserOwner,
    // closePreviewAutoCycleChooser is the final step, which expects the popup to be hidden and
    // detached already.
    void closePreviewAutoCycleChooser() override { sideBar.dismissPreviewAutoCycleChooser(); }
    bool isMouseEnterKeyboardFocusOn() const override { return sideBar.mouseEnterKeyboardFocusButton.getToggleState(); }
    // Hands out the side bar's own Value and not a copy, so a caller that writes to it changes the
    // side bar's setting. The pointer must not be kept beyond the life of this object.
    juce::Value* getShowTooltipsValue() override { return &sideBar.getShowTooltipsValue(); }
    void setHostTempo (double bpm, int numerator, int denominator) override;
    void captureViewState (ViewState& state) const override { sideBar.captureViewState (state); }
    void applyViewState (const ViewState& state) override { sideBar.applyViewState (state); }
    void hostDocumentBound() override { sideBar.hostDocumentBound(); }

    // SideBarEditor
    juce::Component& getEditorComponent() override;
    const Clock& getClock() const override;
    bool hasStandaloneProcessor() const override;
    bool hasAraBinding() const override;
    HostKind getHostKind() const override;
    uint64_t getProjectKey() const override;
    bool isConstructed() const override;
    bool areCommandsDisabled() const override;
    void markDocumentChanged() override;
    void refreshCommandsAndMenus() override;
    void rebuildShortcutEntries() override;
    void showShortcutsPanel() override;
    void showError (const juce::String& title, const juce::String& text) override;
    // Returned as the general interface, so the side bar does not depend on the modal kind. The
    // member stands before sideBar and can therefore be asked for during the side bar's
    // construction.
    OpenFileChooser& getOpenFileChooser() override { return fileChooser; }
    bool openBackgroundFile (const juce::File& file) override;
    void removeBackgroundTrack() override;
    void setMainControlValue (int32_t editKind, float value) override;
    CycleRange getCycleRange() const override;
    void setCycleBounds (float start, float end) override;
    bool isCycleButtonEnabled() const override;
    double getCyclePlayPosition() const override;
    bool isPlaying() const override;
    void movePlayMarker (float seconds) override;
    void notifyTimeBar() override;
    double getPlayTime() const override;

private:
    MainComponent& editor;
    ModalOpenFileChooser fileChooser;
    AudioFileOpener opener;
    // The transport plays from this object without owning it, so it has to let go of the source
    // before the pointer is reset or replaced.
    std::unique_ptr<juce::AudioFormatReaderSource> backgroundSource;
    // Members are destroyed in reverse order, so the side bar also goes first, while the file
    // chooser, the opener and the source are still alive for its last calls.
    SideBar sideBar;   // last: its constructor asks the members above

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorSideBar)
};

} // namespace harlune
