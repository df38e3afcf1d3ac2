// Opening files into tabs, the recent files, the "Open File..." dialog, files dropped on the
// window and the documents' edited mark.

#include "app/standalone/FileTabsPanel.h"

#include "ui/editor/DocumentFileTypes.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/RecentFiles.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    const char* const openFilePatterns = "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3;*.hrp";
}

void FileTabsPanel::openFileIfSupported (const juce::String& path)
{
    // Only a full path names a file; anything else (an option, a bare name) is ignored too.
    if (isOpenableDocumentPath (path) && juce::File::isAbsolutePath (path))
        openFile (juce::File (path));
}

void FileTabsPanel::openFile (const juce::File& file)
{
    bool opened = false;
    if (editors.size() == 1 && ! editors.front()->getDocumentFlags().loaded)
    {
        opened = harlune::openFile (*editors.front(), file, false);
    }
    else
    {
        updateTabNames();
        auto* editor = addTab();
        resized();
        opened = harlune::openFile (*editor, file, false);
        // An unreadable sound file makes the editor close its own tab; a tab is closed once.
        if (! opened && indexOf (editor) >= 0)
            closeTabAsking (*editor, false);
    }

    if (opened)
    {
        addRecentFile (recentFiles, settings, file.getFullPathName());
        applicationMenu.menuItemsChanged();
    }
    updateTabNames();
}

void FileTabsPanel::updateTabNames()
{
    for (int i = 0; i < tabButtons.size(); ++i)
    {
        auto& tab = *tabButtons[i];
        const auto& editor = *editors[(size_t) i];
        tab.title = editor.getDisplayName();
        tab.repaint();
        const auto project = editor.getProjectPath();
        tab.setTooltip (project.isNotEmpty() ? project : editor.getSourceAudioPath());
    }
}

//==================================================================================================
// Recent files and the open dialog

void FileTabsPanel::addToRecentFiles (const juce::String& path)
{
    addRecentFile (recentFiles, settings, path);
    applicationMenu.menuItemsChanged();
    updateTabNames();
}

void FileTabsPanel::openRecentFile (int index)
{
    // An index outside the list names no file: nothing opens and no tab changes.
    const auto file = getRecentFile (recentFiles, index);
    if (file != juce::File())
        openFile (file);
}

juce::StringArray FileTabsPanel::getRecentFiles() const
{
    return recentFiles.getAllFilenames();
}

void FileTabsPanel::showOpenFileDialog()
{
    ModalOpenFileChooser framework;
    auto& chooser = openChooser != nullptr ? *openChooser : static_cast<OpenFileChooser&> (framework);
    if (const auto chosen = chooser.chooseFileToOpen ("Open File...", openFilePatterns))
        openFile (*chosen);
}

//==================================================================================================
// The edited mark

juce::String FileTabsPanel::windowTitle (bool documentEdited)
{
    // The desktop's title bars have no edited mark of their own: the title carries it.
    return documentEdited ? "*Harlune" : "Harlune";
}

void FileTabsPanel::updateEditedMark()
{
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return;
    bool edited = false;
    for (const auto& editor : editors)
        edited = edited || editor->getDocumentFlags().changed;
    window->setName (windowTitle (edited));
}

//==================================================================================================
// Drag and drop

bool FileTabsPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    dragAccepted = false;
    for (const auto& path : files)
        dragAccepted = dragAccepted || isDragAcceptedPath (path);
    return dragAccepted;
}

void FileTabsPanel::fileDragEnter (const juce::StringArray&, int x, int y)
{
    dragPosition = { x, y };
    repaint();
}

void FileTabsPanel::fileDragMove (const juce::StringArray&, int x, int y)
{
    dragPosition = { x, y };
    repaint();
}

void FileTabsPanel::fileDragExit (const juce::StringArray&)
{
    dragPosition = { -1, -1 };
    repaint();
}

void FileTabsPanel::filesDropped (const juce::StringArray& files, int, int)
{
    dragPosition = { -1, -1 };
    repaint();
    for (const auto& path : files)
        openFileIfSupported (path);

    // The first MIDI file becomes the reference of the first visible editor.
    for (const auto& path : files)
    {
        if (! isMidiReferencePath (path))
            continue;
        for (auto& editor : editors)
            if (editor->isVisible())
            {
                editor->getSideBar().loadMidiReferenceFile (juce::File (path));
                break;
            }
        break;
    }
}

//==================================================================================================
// Painting

void FileTabsPanel::paint (juce::Graphics& g)
{
    const float f = brightnessFactor();
    g.setGradientFill (juce::ColourGradient (scaled (0xFF2D2D2D, f), 0.0f, 0.0f, scaled (0xFF232323, f), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
}

void FileTabsPanel::paintOverChildren (juce::Graphics& g)
{
    if (dragPosition.x == -1 || ! dragAccepted)
        return;
    const auto x = (float) dragPosition.x;
    const auto y = (float) dragPosition.y;

    // A page with its top-right corner folded down.
    juce::Path page;
    page.startNewSubPath (x - 17.0f, y - 23.0f);
    page.lineTo (x + 6.0f, y - 23.0f);
    page.lineTo (x + 17.0f, y - 11.5f);
    page.lineTo (x + 17.0f, y + 23.0f);
    page.lineTo (x - 17.0f, y + 23.0f);
    page.closeSubPath();
    g.setColour (juce::Colour (0x73141414));
    g.fillPath (page);

    const juce::ColourGradient edge (juce::Colour (0xFFB40A0A), 0.0f, y - 25.0f, juce::Colour (0xFF1E3CF0), 0.0f, y + 25.0f,
                                     false);
    g.setGradientFill (edge);
    g.strokePath (page, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    juce::Path corner;
    corner.addTriangle (x + 6.0f, y - 23.0f, x + 17.0f, y - 11.5f, x + 6.0f, y - 11.5f);
    g.fillPath (corner);
}

} // namespace harlune
