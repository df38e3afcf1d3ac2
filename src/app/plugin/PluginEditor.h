#pragma once

#include "app/plugin/PluginProcessor.h"
#include "ui/editor/EditorHosts.h"
#include "ui/widgets/ToolTip.h"
#include "ui/widgets/TrackPanelButtons.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include <functional>

namespace harlune
{

/** The window the host shows for an instance: one track editor at a time (the track switcher and
    the track keys move editors between the windows of one document), the editor's menu bar, the
    switcher button, tooltips, and MIDI reference files dropped onto it. A window whose editor was
    taken shows "Track moved to other window" and the switcher button.

    Threads: message thread only. */
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::FileDragAndDropTarget,
                     public PluginWindow,
                     private juce::KeyListener
{
public:
    PluginEditor (PluginProcessor& processor, MainComponent* trackEditor);
    ~PluginEditor() override;

    // PluginWindow
    MainComponent* getShownEditor() const override { return trackEditor; }
    juce::Component& getWindowComponent() override { return *this; }
    MainComponent* getOpenedWithEditor() const override { return openedWithEditor; }
    void releaseShownEditor() override;
    /** Shows another track's editor here, carrying the view of the editor shown before over to
        it unless both are tracks of this window's host document. Refused when this window shows
        one already, unless forced, in Digital Performer and LUNA, or under the standalone
        wrapper. */
    void moveTrackToThisEditor (MainComponent* editor, bool force) override;
    bool isStandaloneWrapper() const override;
    void setMouseAway (bool away) override { mouseAway = away; }
    bool isMouseAway() const noexcept { return mouseAway; }
    void hideTooltip() override { toolTip.hideTip(); }
    /** The fallback track of the bound host document (PluginEditorHostDocument.cpp). */
    MainComponent* findHostDocumentFallback (MainComponent& leaving) override;
    /** Whether the editor is one of the tracks of the host document that this window's view is
        bound to (PluginEditorHostDocument.cpp). */
    bool isHostDocumentTrack (const MainComponent& editor) const;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    const juce::String& getMessage() const noexcept { return message; }
    juce::Button& getSwitcherButton() noexcept { return switcherButton; }
    /** The document key of the window: its host document's when the instance is bound to one,
        else its own track's, else 0. */
    uint64_t getDocumentKey() const;
    const ToolTip& getToolTip() const noexcept { return toolTip; }

    /** Loads a dropped MIDI file as the editor's MIDI reference: through the editor's side bar,
        unless replaced. */
    static std::function<void (MainComponent&, const juce::File&)>& midiReferenceLoader();

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originating) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originating) override;

    void takeOverTrackEditor();
    void showEditor (MainComponent& editor);
    bool mayReactToKeys() const;
    void switcherButtonClicked();
    void setMessage (const juce::String& text);
    static bool isMidiFile (const juce::String& path);
    static bool isTKey (const juce::KeyPress& key);

    WindowLookAndFeel lookAndFeel;
    ToolTipLookAndFeel toolTipLookAndFeel;
    juce::MenuBarComponent menuBar;
    PluginProcessor& processor;
    MainComponent* trackEditor = nullptr;
    MainComponent* const openedWithEditor;
    bool mouseAway = false;
    TrackChooserButton switcherButton;

    /** The window's tooltips follow "Show Tooltips" of the track editor it shows now. */
    class WindowToolTip final : public ToolTip
    {
    public:
        explicit WindowToolTip (PluginEditor& w) : ToolTip (&w), window (w) {}

    private:
        TooltipEditor* getTooltipEditor() const override { return window.trackEditor; }
        PluginEditor& window;
    };
    WindowToolTip toolTip { *this };
    juce::Point<int> dragPosition { -1, -1 };
    bool dragAccepted = false;
    juce::String message;
    const bool logicHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace harlune
