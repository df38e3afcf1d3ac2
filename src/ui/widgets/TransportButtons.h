#pragma once

#include "ui/widgets/DefaultToggleButton.h"

namespace harlune
{

// The control bar's transport group. The control bar gives the transport buttons their tooltips,
// which follow the transport state. Like every control-bar button they take no keyboard focus: a
// click leaves it where it was, so that Return still reaches the track panel.

/** The tooltip of the transport buttons while the transport cannot be used. */
inline constexpr const char* transportUnavailableTooltip = "Transport controls not available without ARA";

class StopButton : public juce::Button
{
public:
    StopButton() : juce::Button ("Stop") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class RewindButton : public juce::Button
{
public:
    RewindButton() : juce::Button ("Rewind") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Play while off (a triangle), pause while on (two bars), on a round background. */
class PlayButton : public juce::ToggleButton
{
public:
    PlayButton() : juce::ToggleButton ("Play") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class ForwardButton : public juce::Button
{
public:
    ForwardButton() : juce::Button ("Forward") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class CycleButton : public DefaultToggleButton
{
public:
    CycleButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class RecordButton : public DefaultToggleButton
{
public:
    RecordButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class LinkPlaybackButton : public DefaultToggleButton
{
public:
    LinkPlaybackButton() : DefaultToggleButton ("Link Playback") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace harlune
