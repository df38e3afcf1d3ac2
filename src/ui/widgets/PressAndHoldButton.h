#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** Press-and-hold for a button class: a right press opens the owner's menu at once and does
    nothing else; a left press is an ordinary button press that also opens the menu when it is
    held for holdMilliseconds. The menu itself is openMenu(), given by the subclass. */
template <typename ButtonBase>
class PressAndHoldButton : public ButtonBase, public juce::Timer
{
public:
    static constexpr int holdMilliseconds = 800;

    using ButtonBase::ButtonBase;

    void mouseDown (const juce::MouseEvent& e) override
    {
        rightPress = e.mods.isRightButtonDown();
        if (rightPress)
        {
            openMenu();
            return;
        }

        ButtonBase::mouseDown (e);
        startTimer (holdMilliseconds);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! rightPress)
            ButtonBase::mouseUp (e);

        rightPress = false;
        stopTimer();
    }

    void timerCallback() override
    {
        stopTimer();
        openMenu();
    }

    /** True from a right press until its release. */
    bool isRightPress() const noexcept { return rightPress; }

protected:
    virtual void openMenu() = 0;

private:
    bool rightPress = false;
};

} // namespace harlune
