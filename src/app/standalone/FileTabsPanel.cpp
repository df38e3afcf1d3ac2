#include "app/standalone/FileTabsPanel.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/RecentFiles.h"
#include "ui/trackpanel/VerticalAutoZoomOptions.h"

namespace harlune
{

namespace
{
    constexpr int tabWidth = 140;
    constexpr int tabHeight = 24;
    constexpr int tabRadioGroup = 5001;
    /** The information window's "save before closing" mode and its answers. */
    constexpr int savePromptMode = 4;
    constexpr int answerYes = 1;
    constexpr int answerCancel = 0;
}

FileTabsPanel::FileTabsPanel (StandaloneAudio& processorToUse, juce::ApplicationCommandManager& commands,
                              juce::PropertiesFile& settingsFile, EditorMaker maker)
    : processor (processorToUse), commandManager (commands), settings (settingsFile), makeEditor (std::move (maker))
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (makeEditor == nullptr)
        makeEditor = [] (FileTabsPanel& panel)
        {
            return std::make_unique<MainComponent> (&panel.processor, nullptr, &panel, &panel.commandManager,
                                                    &panel.settings, false);
        };

    // 2. Size and focus; 3. the strip in its viewport, scrolled sideways without a bar.
    setSize (1000, 600);
    setWantsKeyboardFocus (false);
    tabViewport.setViewedComponent (&tabStrip, false);
    tabViewport.setScrollBarsShown (false, false, false, true);
    addAndMakeVisible (tabViewport);

    // 4. The recent files; 5. the first, empty document.
    loadRecentFiles (recentFiles, settings);
    addTab();
    resized();
}

FileTabsPanel::~FileTabsPanel()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    applicationMenu.setEditor (nullptr);
    toolTip.setEditor (nullptr);
    // The window deletes its content before its processor: each editor leaves the mixer (which
    // may still be playing) before it is deleted, in tab order.
    for (auto& editor : editors)
    {
        processor.removeEditor (*editor);
        editor.reset();
    }
    editors.clear();
    tabButtons.clear();
}

MainComponent* FileTabsPanel::addTab()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // 1. The editor; 2. its tab with the close cross, both pointing at the editor.
    auto editor = makeEditor (*this);
    auto* tab = new FileTabButton();
    tab->editor = editor.get();
    tab->tabPanel = this;
    tab->setWantsKeyboardFocus (false);
    tab->closeButton.setWantsKeyboardFocus (false);
    tab->setComponentID ("alwaysToolTip");

    // 3. Into the mixer at the device's rate.
    processor.addEditor (*editor);

    // 4. Listened to, in the tabs' radio group; 5. into the lists and on screen.
    tab->addListener (this);
    tab->closeButton.addListener (this);
    tab->setRadioGroupId (tabRadioGroup);
    auto* added = editor.get();
    editors.push_back (std::move (editor));
    tabButtons.add (tab);
    addAndMakeVisible (added);
    tabStrip.addAndMakeVisible (tab);

    // 6. Selected at once.
    tab->setToggleState (true, juce::sendNotificationSync);
    return added;
}

void FileTabsPanel::resized()
{
    const int n = (int) editors.size();
    if (n == 1)
    {
        editors.front()->setBounds (getLocalBounds());
        tabViewport.setVisible (false);
    }
    else
    {
        tabViewport.setVisible (true);
        for (int i = 0; i < n; ++i)
        {
            tabButtons[i]->setBounds (tabWidth * i, 0, tabWidth, tabHeight);
            editors[(size_t) i]->setBounds (0, tabHeight, getWidth(), getHeight() - tabHeight);
        }
        tabStrip.setBounds (0, 0, tabWidth * n, tabHeight);
        tabViewport.setBounds (0, 0, getWidth(), tabHeight);
        showSelectedTab();
    }
    for (auto& editor : editors)
        editor->getTrackPanel().verticalAutoZoomIfEnabled (VerticalAutoZoomOption::resizeWindow);
}

void FileTabsPanel::buttonClicked (juce::Button* button)
{
    if (button->getRadioGroupId() != tabRadioGroup)
    {
        // A tab's close cross.
        if (auto* tab = dynamic_cast<FileTabButton*> (button->getParentComponent()))
            if (auto* editor = dynamic_cast<MainComponent*> (tab->editor))
                closeTabAsking (*editor, true);
        return;
    }
    if (! button->getToggleState())
        return;
    selectTab (tabButtons.indexOf (static_cast<FileTabButton*> (button)));
}

void FileTabsPanel::selectTab (int index)
{
    if (index < 0 || index >= (int) editors.size())
        return;
    for (int i = 0; i < (int) editors.size(); ++i)
    {
        auto& editor = *editors[(size_t) i];
        if (i != index)
        {
            editor.setVisible (false);
            continue;
        }
        editor.setVisible (true);
        if (editor.isShowing())
            editor.grabKeyboardFocus();
        commandManager.setFirstCommandTarget (&editor);
        applicationMenu.setEditor (&editor);
        toolTip.setEditor (&editor);
    }
    showSelectedTab();
}

void FileTabsPanel::showSelectedTab()
{
    // The strip has no scroll bar: a selected tab beyond the window's edge, where a new tab
    // lands once the tabs are wider than the window, is scrolled into view.
    for (auto* tab : tabButtons)
    {
        if (! tab->getToggleState())
            continue;
        const auto bounds = tab->getBounds();
        const auto view = tabViewport.getViewArea();
        if (bounds.getRight() > view.getRight())
            tabViewport.setViewPosition (bounds.getRight() - view.getWidth(), 0);
        else if (bounds.getX() < view.getX())
            tabViewport.setViewPosition (bounds.getX(), 0);
    }
}

MainComponent* FileTabsPanel::getEditor (int index) const
{
    return index >= 0 && index < (int) editors.size() ? editors[(size_t) index].get() : nullptr;
}

FileTabButton* FileTabsPanel::getTabButton (int index) const
{
    return tabButtons[index];
}

MainComponent* FileTabsPanel::getSelectedEditor() const
{
    for (int i = 0; i < tabButtons.size(); ++i)
        if (tabButtons[i]->getToggleState())
            return editors[(size_t) i].get();
    return nullptr;
}

int FileTabsPanel::indexOf (const MainComponent* editor) const
{
    for (size_t i = 0; i < editors.size(); ++i)
        if (editors[i].get() == editor)
            return (int) i;
    return -1;
}

//==================================================================================================
// Closing

bool FileTabsPanel::saveBeforeClosing (MainComponent& editor)
{
    const auto path = editor.getProjectPath();
    if (path.isEmpty())
        saveProjectAs (editor, editor.getSaveChooser());
    else
        saveProject (editor, juce::File (path));
    // A dismissed chooser or a failed write leaves the document changed.
    return ! editor.getDocumentFlags().changed;
}

FileTabsPanel::CloseResult FileTabsPanel::closeTabAsking (MainComponent& editorToClose, bool fromCloseButton)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (indexOf (&editorToClose) < 0)
        return CloseResult::closed;
    juce::Component::SafePointer<MainComponent> editor (&editorToClose);

    // 1. A running export ends first; it never needs this thread, so the wait is one render hop.
    editor->getExportTask().cancel();

    // 2. A changed document is shown and the user asked (the marks of its last edits taken in
    // first: a close can come before the message loop has told them).
    editor->getSession().deliverNotices();
    if (editor->getDocumentFlags().changed)
    {
        tabButtons[indexOf (editor)]->setToggleState (true, juce::sendNotificationSync);
        const auto name = editor->getDisplayName();
        const auto title = name.isEmpty() ? juce::String ("Closing...") : "Closing \"" + name + "\"...";
        const auto answer = showInfoWindow (*editor, savePromptMode, title, "Do you want to save the changes?", true,
                                            nullptr).result;
        // While the prompt ran, the editor may have been closed by another route.
        if (editor == nullptr || indexOf (editor) < 0)
            return CloseResult::closed;
        if (answer == answerCancel)
            return CloseResult::cancelled;
        if (answer == answerYes && ! saveBeforeClosing (*editor))
            return CloseResult::cancelled;
        if (editor == nullptr || indexOf (editor) < 0)
            return CloseResult::closed;
    }

    // 3. to 5.
    removeTab (indexOf (editor));

    // 6. The last tab closed by its own close action ends the program.
    if (fromCloseButton && editors.empty() && onQuitRequested != nullptr)
        onQuitRequested();

    // 7.
    resized();
    return CloseResult::closed;
}

void FileTabsPanel::removeTab (int index)
{
    auto* tab = tabButtons[index];
    const bool wasSelected = tab->getToggleState();
    tabStrip.removeChildComponent (tab);
    tabButtons.remove (index);

    auto editor = std::move (editors[(size_t) index]);
    editors.erase (editors.begin() + index);
    if (wasSelected)
    {
        applicationMenu.setEditor (nullptr);
        toolTip.setEditor (nullptr);
    }
    processor.removeEditor (*editor);
    removeChildComponent (editor.get());
    editor.reset();

    if (wasSelected && ! tabButtons.isEmpty())
        tabButtons.getLast()->setToggleState (true, juce::sendNotificationSync);
}

} // namespace harlune
