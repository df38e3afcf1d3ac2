#include "ui/editor/FileDialogs.h"

#include "foundation/GlobalPropertiesFile.h"

namespace harlune
{

namespace
{
    juce::PropertiesFile* programSettings()
    {
        auto* file = GlobalPropertiesFile::getInstance();
        return file != nullptr ? &file->getProperties() : nullptr;
    }

    int browserFlags (FileDialogs::Kind kind)
    {
        using Browser = juce::FileBrowserComponent;
        switch (kind)
        {
            case FileDialogs::Kind::openFile:     return Browser::openMode | Browser::canSelectFiles;
            case FileDialogs::Kind::chooseFolder: return Browser::openMode | Browser::canSelectDirectories;
            case FileDialogs::Kind::saveFile:     return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
        }
        return Browser::openMode | Browser::canSelectFiles;
    }

    /** The window a dialog opens in: the one of the component it is for, else the one that has
        the keyboard focus, else the active one; none opens it on the desktop. */
    juce::Component* windowFor (juce::Component* near)
    {
        if (near != nullptr)
            return near->getTopLevelComponent();
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            return focused->getTopLevelComponent();
        return juce::TopLevelWindow::getActiveTopLevelWindow();
    }

    /** The browser's own file-name box: its one direct text-editor child. */
    juce::TextEditor* fileNameBoxOf (juce::FileBrowserComponent& browser)
    {
        for (auto* child : browser.getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                return box;
        return nullptr;
    }
}

juce::File FileDialogs::startingFolder (const juce::PropertiesFile* settings)
{
    if (settings != nullptr)
    {
        const juce::String stored = settings->getValue (lastFolderKey);
        if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
            return juce::File (stored);
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void FileDialogs::rememberChoice (juce::PropertiesFile* settings, Kind kind, const juce::File& chosen)
{
    if (settings == nullptr || chosen == juce::File())
        return;
    const auto folder = kind == Kind::chooseFolder ? chosen : chosen.getParentDirectory();
    if (folder.isDirectory())
        settings->setValue (lastFolderKey, folder.getFullPathName());
}

bool FileDialogs::takesTypedPathAtOnce (Kind kind, const juce::File& typed, const juce::String& patterns)
{
    switch (kind)
    {
        case Kind::openFile:
            return typed.existsAsFile()
                && (patterns.isEmpty() || juce::WildcardFileFilter (patterns, "*", {}).isFileSuitable (typed));
        case Kind::chooseFolder:
            return typed.isDirectory();
        case Kind::saveFile:
            return ! typed.isDirectory() && typed.getParentDirectory().isDirectory() && typed.getFileName().isNotEmpty();
    }
    return false;
}

std::optional<juce::File> FileDialogs::run (const Request& request)
{
    auto* settings = programSettings();
    const auto start = request.initial != juce::File() ? request.initial : startingFolder (settings);

    const auto flags = browserFlags (request.kind);
    juce::WildcardFileFilter filter (request.kind == Kind::chooseFolder ? juce::String() : request.patterns,
                                     request.kind == Kind::chooseFolder ? "*" : juce::String(), {});
    juce::FileBrowserComponent browser (flags, start, &filter, nullptr);

    auto* parent = windowFor (request.near);
    juce::FileChooserDialogBox box (request.title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                                    browser.findColour (juce::AlertWindow::backgroundColourId), parent);

    // A full path and Return: the browser moves to the file's folder and names it in the box;
    // a file the dialog may take is then chosen at once, as a double click would.
    if (auto* nameBox = fileNameBoxOf (browser))
    {
        auto moveToTypedPath = nameBox->onReturnKey;
        nameBox->onReturnKey = [&browser, &box, nameBox, moveToTypedPath, kind = request.kind, patterns = request.patterns]
        {
            const auto typed = nameBox->getText().trim();
            const bool fullPath = juce::File::isAbsolutePath (typed);
            if (moveToTypedPath != nullptr)
                moveToTypedPath();
            if (! fullPath || ! takesTypedPathAtOnce (kind, juce::File (typed), patterns))
                return;
            // A folder dialog now stands in the typed folder, which is its choice.
            if (kind == Kind::chooseFolder)
                box.exitModalState (1);
            else
                browser.fileDoubleClicked (juce::File (typed));
        };

        // The box keeps Escape for itself: it cancels the dialog, as everywhere else in it.
        nameBox->onEscapeKey = [&box] { box.exitModalState (0); };

        // Typing goes to the name box, as in a desktop's dialog, once the dialog is up.
        juce::MessageManager::callAsync ([safeBox = juce::Component::SafePointer<juce::TextEditor> (nameBox)] {
            if (safeBox != nullptr && safeBox->isShowing())
                safeBox->grabKeyboardFocus();
        });
    }

    if (! box.show())
        return std::nullopt;

    const auto chosen = browser.getSelectedFile (0);
    if (chosen == juce::File())
        return std::nullopt;
    rememberChoice (settings, request.kind, chosen);
    return chosen;
}

} // namespace harlune
