#pragma once

#include "ui/widgets/ToolTip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace harlune
{

/** The program's tooltip window (ToolTip) over an owner component, kept only while the mouse is
    over the owner or one of its children. The framework's tooltip window polls the mouse while
    it exists (its own timer and a desktop-wide mouse listener, about 60 times a second, each a
    round trip to the display): with the mouse elsewhere it has nothing to show, so it goes and
    the program sleeps.

    Message thread only. */
class HoverToolTip final : private juce::MouseListener, private juce::AsyncUpdater
{
public:
    explicit HoverToolTip (juce::Component& owner);
    ~HoverToolTip() override;

    /** The editor whose tooltip setting decides (ToolTip::editor), kept for every window made. */
    void setEditor (TooltipEditor* editor);
    TooltipEditor* getEditor() const noexcept { return editor; }

    /** The window while the mouse is over the owner; null otherwise. */
    ToolTip* getWindow() noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    /** Leaving one child for another is no leaving: the window goes once the mouse is out. */
    void handleAsyncUpdate() override;

    juce::Component& owner;
    TooltipEditor* editor = nullptr;
    std::unique_ptr<ToolTip> window;

    JUCE_DECLARE_NON_COPYABLE (HoverToolTip)
};

} // namespace harlune
