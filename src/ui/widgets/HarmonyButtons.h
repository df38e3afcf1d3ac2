#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace harlune
{

// The buttons of the harmony control bar, the harmony panel and its voice strips: raised
// buttons with a short text or a small arrow.

class HarmonizerMinusButton : public juce::ToggleButton
{
public:
    HarmonizerMinusButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerPlusButton : public juce::ToggleButton
{
public:
    HarmonizerPlusButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerClearButton : public juce::Button
{
public:
    HarmonizerClearButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerExpandButton : public juce::Button
{
public:
    HarmonizerExpandButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class VoicePlusButton : public juce::Button
{
public:
    VoicePlusButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class VoiceMinusButton : public juce::Button
{
public:
    explicit VoiceMinusButton (int voiceIndex = 0);

    /** The voice that this button deletes; the harmony panel renumbers it when a voice goes. */
    int voiceIndex;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** A voice strip's mute or solo toggle; the strip gives its text and tooltip. */
class VoiceMuteSoloButton : public juce::ToggleButton
{
public:
    explicit VoiceMuteSoloButton (const juce::String& text = {}) : juce::ToggleButton (text) {}
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The small menu button of a voice strip's pitch and of the side bar's choices. It takes no
    keyboard focus and shows no menu itself: its owner fills the item texts and the menu and shows
    the menu from onClick; the owner also gives its tooltip. */
class VoicePitchSelectButton : public juce::Button
{
public:
    VoicePitchSelectButton() : juce::Button ({}) { setWantsKeyboardFocus (false); }

    std::vector<juce::String> itemTexts;
    juce::PopupMenu menu;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace harlune
