#pragma once

#include "app/standalone/ApplicationMenu.h"
#include "ui/editor/EditorHosts.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/OpenFileChooser.h"
#include "ui/editor/StandaloneAudio.h"
#include "ui/widgets/FileTabButton.h"
#include "ui/widgets/HoverToolTip.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace harlune
{

/** The content of the main window: one editor per open document, each with a tab button in a
    strip along the top (hidden while only one document is open). It opens files into the empty
    first tab or into new tabs, closes tabs asking whether to save a changed document, takes
    files dropped on the window (sound and project files open, a MIDI file becomes the visible
    editor's reference), keeps the recent files and shows the documents' edited mark in the
    window's title. The selected editor is the command manager's first target, the menu bar's
    model (through the application menu) and the tooltip window's editor.

    Split by concern: FileTabsPanel.cpp (tabs, layout, selection, closing) and
    FileTabsPanelFiles.cpp (opening, recent files, drops, the edited mark).

    Message thread only. */
class FileTabsPanel final : public juce::Component,
                            public FileManagementPanel,
                            public juce::FileDragAndDropTarget,
                            private juce::Button::Listener
{
public:
    /** Makes the editor of a new tab; tests give their own (the program's is a MainComponent
        with the processor, this panel, the command manager and the settings). */
    using EditorMaker = std::function<std::unique_ptr<MainComponent> (FileTabsPanel& panel)>;

    FileTabsPanel (StandaloneAudio& processor, juce::ApplicationCommandManager& commands, juce::PropertiesFile& settings,
                   EditorMaker makeEditor = {});
    ~FileTabsPanel() override;

    /** An empty editor in a new, selected tab. The caller lays the panel out. */
    MainComponent* addTab();

    /** Into the only tab while it holds no document, else into a new tab (closed again when the
        file does not open). A file that opens goes first in the recent files. */
    void openFile (const juce::File& file);
    /** openFile for a path with an extension the program opens; anything else is ignored. */
    void openFileIfSupported (const juce::String& path);

    enum class CloseResult
    {
        closed,
        cancelled   ///< the user chose Cancel, or saving failed: the tab and its changes stay
    };
    /** Closes the editor's tab: a running export is stopped first; a changed document is shown
        and the user asked whether to save it ("Yes" saves, and a save that did not happen keeps
        the tab like "Cancel"). Closing the selected tab selects the rightmost one left. With
        fromCloseButton and no tab left, the application is asked to quit. */
    CloseResult closeTabAsking (MainComponent& editor, bool fromCloseButton);

    /** Every tab's text from its document's name, its tooltip from the document's path. */
    void updateTabNames();

    int getNumTabs() const override { return (int) editors.size(); }
    MainComponent* getEditor (int index) const;
    FileTabButton* getTabButton (int index) const;
    /** The editor of the tab that is switched on; null without tabs. */
    MainComponent* getSelectedEditor() const;
    juce::Viewport& getTabViewport() noexcept { return tabViewport; }
    /** The window's menu bar model: the "Harlune" menu, then the selected editor's menus. */
    ApplicationMenu& getApplicationMenu() noexcept { return applicationMenu; }
    HoverToolTip& getToolTip() noexcept { return toolTip; }
    /** The title a window shows for the documents: "*Harlune" while one is changed. */
    static juce::String windowTitle (bool documentEdited);

    /** What closing the last tab with its close button asks of the application (its quit). */
    std::function<void()> onQuitRequested;
    /** The "Open File..." dialog; null for the framework's. */
    void setOpenFileChooser (OpenFileChooser* chooser) noexcept { openChooser = chooser; }

    // FileManagementPanel: what the editors ask of their panel
    void closeTab (MainComponent& editor, bool fromCommand) override { closeTabAsking (editor, fromCommand); }
    void updateEditedMark() override;
    void addToRecentFiles (const juce::String& path) override;
    void showOpenFileDialog() override;
    void openRecentFile (int index) override;
    juce::StringArray getRecentFiles() const override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

private:
    void showSelectedTab();
    void buttonClicked (juce::Button* button) override;
    void selectTab (int index);
    int indexOf (const MainComponent* editor) const;
    /** Steps 3 to 5 of closing: the tab button and the editor go, the selection moves on. */
    void removeTab (int index);
    /** The "Yes" answer: save, or save as when the document has no project file yet. True when
        the document was saved. */
    static bool saveBeforeClosing (MainComponent& editor);

    StandaloneAudio& processor;
    juce::ApplicationCommandManager& commandManager;
    juce::PropertiesFile& settings;
    EditorMaker makeEditor;
    juce::RecentlyOpenedFilesList recentFiles;
    juce::Viewport tabViewport;
    juce::Component tabStrip;
    juce::OwnedArray<FileTabButton> tabButtons;
    std::vector<std::unique_ptr<MainComponent>> editors;
    HoverToolTip toolTip { *this };
    ApplicationMenu applicationMenu;
    juce::Point<int> dragPosition { -1, -1 };
    bool dragAccepted = false;
    OpenFileChooser* openChooser = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTabsPanel)
};

} // namespace harlune
