/*
 * Offers the side bar's view toggles as application commands, so menus and shortcuts can work
 * them. One table supplies names and behaviour, and each command acts on an existing button, which
 * remains the sole holder of the state. getCommandInfo reads the button for the tick and the
 * enablement; perform sets it with a synchronous notification so its listeners do the actual work.
 */
#include "ui/panels/SideBar.h"

namespace harlune
{

namespace
{
    // The id also locates the button: getCommandInfo and perform both index their arrays with id -
    // 22, so ids must stay consecutive from 22 to 31.
    struct ViewCommand
    {
        juce::CommandID id;
        const char* name;
        bool flips;             // else it turns its toggle on
        bool followsEnablement; // disabled with its toggle
    };

    // In the order getAllCommands lists them.
    constexpr ViewCommand viewCommands[] = {
        { 22, "Show Time", false, false },
        { 23, "Show Beats", false, false },
        { 24, "Show Chromatic Scale", false, false },
        { 25, "Show Scale", false, false },
        { 27, "Show Formants", true, false },
        { 26, "Show Scale Colors", true, true },
        { 28, "Show Tooltips", true, false },
        { 29, "Show Pitch Lines", true, false },
        { 30, "Show Midi Reference", true, true },
        { 31, "Show Track Name", true, false },
    };

    // Returns null for an id outside the table, which callers test before they index the button
    // array.
    const ViewCommand* findViewCommand (juce::CommandID id)
    {
        for (const auto& c : viewCommands)
            if (c.id == id)
                return &c;
        return nullptr;
    }

}

void SideBar::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& c : viewCommands)
        if (c.id != 31 || isPluginEditor())   // the standalone editor has no track name toggle
            commands.add (c.id);
}

void SideBar::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    juce::Button* toggles[] = { &timeButton, &beatsButton, &chromaticButton, &scaleButton, &showScaleColorsButton,
                                &showFormantsButton, &showTooltipsButton, &showPitchLinesButton,
                                &showMidiReferenceButton, &showTrackNameButton };
    if (const auto* c = findViewCommand (commandID))
    {
        // The array is in id order, unlike the table: 27 is listed before 26, yet 26 - 22 = 4
        // reaches the scale colours button and 27 - 22 = 5 the formants button. A new command
        // needs its button at the matching position in both arrays.
        auto& toggle = *toggles[commandID - 22];
        result.setInfo (c->name, {}, "View", 0);
        result.setTicked (toggle.getToggleState());
        if (c->followsEnablement && ! toggle.isEnabled())   // itself or a parent disabled
            result.setActive (false);
    }
    // Comes last so that a modal state overrides whatever the toggle allowed.
    if (editor.areCommandsDisabled())
        result.setActive (false);
}

bool SideBar::perform (const InvocationInfo& info)
{
    juce::Button* toggles[] = { &timeButton, &beatsButton, &chromaticButton, &scaleButton, &showScaleColorsButton,
                                &showFormantsButton, &showTooltipsButton, &showPitchLinesButton,
                                &showMidiReferenceButton, &showTrackNameButton };
    if (const auto* c = findViewCommand (info.commandID))
    {
        auto& toggle = *toggles[info.commandID - 22];
        // Commands that do not flip choose one side of a pair, such as time or beats, so repeating
        // one leaves it on.
        toggle.setToggleState (c->flips ? ! toggle.getToggleState() : true, juce::sendNotificationSync);
    }
    return true;
}

} // namespace harlune
