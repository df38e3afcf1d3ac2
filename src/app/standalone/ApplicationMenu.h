#pragma once

#include "ui/editor/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The menu bar of the main window: a "Harlune" menu holding the editor's about, settings and
    quit commands (what a desktop's application menu would hold), then the five menus of the
    editor of the selected tab. The window's menu bar listens to this model; this model listens
    to the editor's, so the editor's own change messages (undo names, ticks, recent files) reach
    the bar.

    Message thread only. */
class ApplicationMenu final : public juce::MenuBarModel, private juce::MenuBarModel::Listener
{
public:
    ApplicationMenu() = default;
    ~ApplicationMenu() override;

    /** The editor whose menus follow; null leaves the bar empty. */
    void setEditor (MainComponent* editor);
    MainComponent* getEditor() const noexcept { return editor; }

    static constexpr const char* applicationMenuName = "Harlune";

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void menuBarItemsChanged (juce::MenuBarModel*) override { menuItemsChanged(); }
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}

    MainComponent* editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ApplicationMenu)
};

} // namespace harlune
