/*
 * Hosts at most one track editor in a plug-in window, below a menu bar, and lets that editor move
 * between windows. The window borrows the editor: closing or losing it only detaches the
 * component. trackEditor is the shared state that layout, keys, file drags and the switcher button
 * consult, and it is null while the window is empty. Moving always clears the old window's pointer
 * before the new window adopts the component, so that two windows do not both lay out one editor.
 */
#include "app/plugin/PluginEditor.h"

#include "app/plugin/document/ARARoles.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/TrackSwitcher.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    constexpr int menuBarHeight = 20;
}

// Returns a reference to one static function shared by all windows, so assigning to it replaces
// the loader everywhere. filesDropped checks it first, so an empty function turns loading off.
std::function<void (MainComponent&, const juce::File&)>& PluginEditor::midiReferenceLoader()
{
    static std::function<void (MainComponent&, const juce::File&)> loader =
        [] (MainComponent& editor, const juce::File& file) { editor.getSideBar().loadMidiReferenceFile (file); };
    return loader;
}

PluginEditor::PluginEditor (PluginProcessor& p, MainComponent* editor)
    : AudioProcessorEditor (p),
      processor (p),
      openedWithEditor (editor),
      logicHost (p.isLogicHost())
{
    setLookAndFeel (&lookAndFeel);
    toolTip.setMillisecondsBeforeTipAppears (ToolTip::delayMilliseconds);

    if (editor != nullptr)
    {
        menuBar.setLookAndFeel (&lookAndFeel);
        menuBar.setModel (editor);
        addAndMakeVisible (menuBar);
    }

    // The host may resize the window; LUNA gets a corner to do it with when no host document
    // binds the instance.
    setResizable (true, processor.getHostKind() == HostKind::luna && ! processor.getExtension().isBound());
    setResizeLimits (800, 360, 20000, 20000);

    if (editor != nullptr)
    {
        // takeOverTrackEditor works on the member and finds the old window through the component's
        // parent. The member must therefore be set before the call, and addAndMakeVisible, which
        // changes the parent, must come after it.
        trackEditor = editor;
        takeOverTrackEditor();
        addAndMakeVisible (*editor);
        message = {};
        // The menu bar's 20 pixels are added to the editor's height, so an editor of 1000 by 600
        // opens a window of 1000 by 620. The floors match the resize limits above.
        setSize (std::max (800, editor->getWidth()), std::max (360, editor->getHeight() + menuBarHeight));
    }
    else
    {
        setSize (900, 560);
    }

    switcherButton.setTooltip ("Track Switcher (Shortcut: T)");
    switcherButton.onClick = [this] { switcherButtonClicked(); };
    addChildComponent (switcherButton);
    switcherButton.setVisible (trackEditor == nullptr && TrackSwitcher::get().isShown (getDocumentKey()));

    // The window listens to itself, and JUCE asks key listeners before a component's own
    // keyPressed. That gives the track editor's commands first refusal.
    addKeyListener (this);
    if (auto* brightness = BrightnessManager::getInstance())
        brightness->insert (this);
    resized();

    if (auto* manager = MainComponentManager::getInstance())
        manager->addPluginWindow (this);

    // A window of a host document follows the host's selection, from the one in force now.
    if (auto* view = processor.getExtension().editorView)
    {
        view->owningEditor = this;
        view->applySelection (view->getViewSelection());
    }
}

PluginEditor::~PluginEditor()
{
    // Another window may have become the view's owner since this one opened, so the link is
    // cleared only while it still points here.
    if (auto* view = processor.getExtension().editorView; view != nullptr && view->owningEditor == this)
        view->owningEditor = nullptr;
    if (auto* manager = MainComponentManager::getInstance())
        manager->removePluginWindow (this);
    if (auto* brightness = BrightnessManager::getInstance())
        brightness->erase (this);
    removeKeyListener (this);

    // The track editor belongs to its track and lives on, without the popups it showed here.
    if (trackEditor != nullptr && trackEditor->getParentComponent() == this)
    {
        trackEditor->getControlBar().hideUndoRedoHistory();
        trackEditor->getSideBar().closeDetectedScalesChooser();
        trackEditor->getSideBar().closePreviewAutoCycleChooser();
        removeChildComponent (trackEditor);
    }
    // The menu bar must drop its model, which outlives this window, and no component may still
    // refer to lookAndFeel when that is destroyed.
    menuBar.setModel (nullptr);
    menuBar.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// The key groups windows under one switcher. A bound document takes precedence over the instance's
// own track, and 0 means there is neither.
uint64_t PluginEditor::getDocumentKey() const
{
    // A bound window shows its host document's tracks, whose switcher is the document's.
    if (auto* document = processor.getExtension().documentController)
        return document->getProjectKey();
    if (auto* track = processor.getOwnTrack())
        return track->getDocumentKey();
    return 0;
}

//==================================================================================================

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (scaled (0xff2e2e2eu, brightnessFactor()));
    if (message.isNotEmpty())
    {
        g.setColour (juce::Colour (0xffc8c8c8));
        g.setFont (juce::Font ("Helvetica", 26.0f, juce::Font::plain));
        g.drawFittedText (message, getLocalBounds(), juce::Justification::centred, 5);
    }
}

void PluginEditor::paintOverChildren (juce::Graphics& g)
{
    // Leaving the window or dropping sets the position to -1, -1, which hides the drag image
    // without touching dragAccepted.
    if (! dragAccepted || dragPosition.x < 0 || dragPosition.y < 0)
        return;

    const auto x = (float) dragPosition.x, y = (float) dragPosition.y;
    // A page of 34 by 46 pixels centred on the pointer, with its top right corner cut off; the
    // small triangle drawn last is the fold.
    juce::Path page;
    page.startNewSubPath (x - 17, y - 23);
    page.lineTo (x + 6, y - 23);
    page.lineTo (x + 17, y - 11.5f);
    page.lineTo (x + 17, y + 23);
    page.lineTo (x - 17, y + 23);
    page.closeSubPath();

    g.setColour (juce::Colour (0x73141414));
    g.fillPath (page);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffb40a0a), y - 25, juce::Colour (0xff1e3cf0), y + 25));
    g.strokePath (page, juce::PathStrokeType (1.0f));
    juce::Path corner;
    corner.addTriangle (x + 6, y - 23, x + 17, y - 11.5f, x + 6, y - 11.5f);
    g.fillPath (corner);
}

void PluginEditor::resized()
{
    if (trackEditor != nullptr)
    {
        menuBar.setBounds (0, 0, getWidth(), menuBarHeight);
        trackEditor->setBounds (0, menuBarHeight, getWidth(), getHeight() - menuBarHeight);
    }
    switcherButton.setBounds (6, 6, 22, 22);

    const auto key = getDocumentKey();
    // Windows can share a document key, so only the one that owns the switcher may lay it out.
    if (TrackSwitcher::get().isOwnedBy (key, *this))
        TrackSwitcher::get().layOut (key);
}

//==================================================================================================
// Keys

bool PluginEditor::mayReactToKeys() const
{
    // An empty window has no gesture to disturb. Otherwise keys wait until the mouse button is up
    // and no information window is open.
    return trackEditor == nullptr
        || (! trackEditor->isMouseButtonDownOnEditor() && trackEditor->getOpenInformationWindowCount() == 0);
}

// The switcher gets the key first, then Escape hides it. T is consumed even when nothing opens; in
// Logic the press itself opens the switcher, in other hosts keyStateChanged does.
bool PluginEditor::keyPressed (const juce::KeyPress& key)
{
    auto& switcher = TrackSwitcher::get();
    const auto documentKey = getDocumentKey();
    if (switcher.handleKeyFor (documentKey, *this, key, mayReactToKeys()))
        return true;

    if (key == juce::KeyPress::escapeKey)
    {
        switcher.hide (documentKey);
        return true;
    }
    if (isTKey (key))
    {
        if (logicHost && mayReactToKeys())
            switcher.show (documentKey, *this, false);
        return true;
    }
    return false;
}

bool PluginEditor::isTKey (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    // The key code is checked as well, because modifiers can change or remove the text character.
    return c == 't' || c == 'T' || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'T';
}

// Makes the switcher last as long as T is held: any key change that finds T up hides it. In Logic
// this only does the hiding. Returning false lets the event travel on.
bool PluginEditor::keyStateChanged (bool)
{
    auto& switcher = TrackSwitcher::get();
    if (juce::KeyPress::isKeyCurrentlyDown ('t') || juce::KeyPress::isKeyCurrentlyDown ('T'))
    {
        if (! logicHost && mayReactToKeys())
            switcher.show (getDocumentKey(), *this, false);
    }
    else
    {
        switcher.hide (getDocumentKey());
    }
    return false;
}

// The listener's version, tried in order: a command mapped to the key, the track editor itself,
// then this window's own handling. A T or Escape taken by the track editor therefore does not
// reach the switcher.
bool PluginEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (trackEditor != nullptr)
    {
        if (auto* commands = trackEditor->getPluginBase() != nullptr ? &trackEditor->getPluginBase()->commandManager : nullptr)
            if (const auto id = commands->getKeyMappings()->findCommandForKeyPress (key); id != 0)
                return commands->invokeDirectly (id, true);
        if (trackEditor->keyPressed (key))
            return true;
    }
    return keyPressed (key);
}

bool PluginEditor::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (trackEditor != nullptr)
        trackEditor->keyStateChanged (isKeyDown);
    // Called whatever the track editor answered, since the switcher must learn of T's release even
    // if the editor used the event.
    keyStateChanged (isKeyDown);
    return false;
}

void PluginEditor::switcherButtonClicked()
{
    // The same condition as for keys, but an empty window passes because it has no editor to ask.
    if (trackEditor != nullptr && (trackEditor->isMouseButtonDownOnEditor() || trackEditor->getOpenInformationWindowCount() > 0))
        return;
    TrackSwitcher::get().show (getDocumentKey(), *this, true);
}

//==================================================================================================
// MIDI files dropped on the window

bool PluginEditor::isMidiFile (const juce::String& path)
{
    // Compared as written: the hosts hand these names on unchanged.
    return path.endsWith (".mid") || path.endsWith (".midi");
}

bool PluginEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Recomputed for each query and read by paintOverChildren. One MIDI file among several is
    // enough, and an empty window refuses them all.
    dragAccepted = false;
    if (trackEditor != nullptr)
        for (const auto& f : files)
            if (isMidiFile (f))
                dragAccepted = true;
    return dragAccepted;
}

void PluginEditor::fileDragEnter (const juce::StringArray&, int x, int y)
{
    dragPosition = { x, y };
    repaint();
}

void PluginEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    dragPosition = { x, y };
    repaint();
}

void PluginEditor::fileDragExit (const juce::StringArray&)
{
    dragPosition = { -1, -1 };
    repaint();
}

void PluginEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dragPosition = { -1, -1 };
    repaint();
    if (trackEditor == nullptr)
        return;
    // Only the first MIDI file is loaded; the rest of the drop is ignored.
    for (const auto& f : files)
        if (isMidiFile (f))
        {
            if (auto& load = midiReferenceLoader())
                load (*trackEditor, juce::File (f));
            return;
        }
}

//==================================================================================================
// Moving track editors between windows

void PluginEditor::setMessage (const juce::String& text)
{
    message = text;
    repaint();
}

void PluginEditor::takeOverTrackEditor()
{
    if (trackEditor == nullptr)
        return;
    // The old window is recognised by being the editor's parent. An editor without a parent, or
    // already in this window, has nothing to be taken from.
    auto* previous = dynamic_cast<PluginEditor*> (trackEditor->getParentComponent());
    if (previous == nullptr || previous == this)
        return;

    previous->removeChildComponent (trackEditor);
    previous->menuBar.setModel (nullptr);
    previous->menuBar.setVisible (false);
    // Cleared before getDocumentKey and the switcher are consulted, so the old window already
    // counts as empty and may show its switcher button.
    previous->trackEditor = nullptr;
    previous->setMessage ("Track moved to other window");
    previous->switcherButton.setVisible (TrackSwitcher::get().isShown (previous->getDocumentKey()));
}

// Empties the window without deleting the editor. The parent check leaves an editor alone that
// already sits in another component.
void PluginEditor::releaseShownEditor()
{
    if (trackEditor == nullptr)
        return;
    if (trackEditor->getParentComponent() == this)
        removeChildComponent (trackEditor);
    menuBar.setModel (nullptr);
    menuBar.setVisible (false);
    trackEditor = nullptr;
    repaint();
}

bool PluginEditor::isStandaloneWrapper() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void PluginEditor::moveTrackToThisEditor (MainComponent* editor, bool force)
{
    // Asking for the editor already shown changes nothing, not even the view state or the focus.
    if (editor == nullptr || editor == trackEditor)
        return;
    // A window that shows an editor gives it up only when forced, in the hosts that show several
    // instances' views in one window of their own, and under the standalone wrapper.
    const auto kind = processor.getHostKind();
    if (trackEditor != nullptr && ! force && kind != HostKind::luna && kind != HostKind::digitalPerformer
        && ! isStandaloneWrapper())
        return;

    if (trackEditor != nullptr)
    {
        // The new editor takes over the view of the one it replaces, except between two tracks of
        // the window's host document: each of those keeps its own zoom, scroll and mode.
        auto* manager = MainComponentManager::getInstance();
        if (manager == nullptr || manager->isRegistered (trackEditor))
        {
            trackEditor->prepareToLeaveWindow();
            if (! isHostDocumentTrack (*trackEditor))
                editor->applyViewState (MainComponent::captureViewState (*trackEditor));
        }
        if (trackEditor->getParentComponent() == this)
        {
            removeChildComponent (trackEditor);
            editor->setSize (trackEditor->getWidth(), trackEditor->getHeight());
        }
    }

    // As in the constructor, the member is set first and the old window is emptied before the
    // component gets its new parent.
    trackEditor = editor;
    takeOverTrackEditor();
    // A window opened empty has no menu set up yet, and one that lost its editor has had its menu
    // hidden, so the bar is fully set up again.
    menuBar.setLookAndFeel (&lookAndFeel);
    menuBar.setModel (editor);
    addAndMakeVisible (menuBar);
    addAndMakeVisible (*editor);
    message = {};
    switcherButton.setVisible (false);
    // The window's own size has not changed, so JUCE would not call this by itself and the new
    // editor would keep its old bounds.
    resized();
    repaint();

    // JUCE allows focus to be grabbed only by a component that is on screen.
    if (isShowing())
        grabKeyboardFocus();
}

} // namespace harlune
