#pragma once

#include "ui/widgets/DefaultEditButton.h"
#include "ui/widgets/DefaultToggleButton.h"
#include "ui/widgets/MenuOwners.h"
#include "ui/widgets/PressAndHoldButton.h"

namespace harlune
{

// The buttons that float over the track panel and those of its edit control bar. None of them
// takes the keyboard focus: a focused button would take Return (the framework clicks it), which
// confirms a pending edit in the editor.

/** A click zooms vertically to the visible notes; a right press, or a left press held 800 ms,
    opens the track panel's auto-zoom options. */
class VerticalZoomButton : public PressAndHoldButton<juce::Button>
{
public:
    explicit VerticalZoomButton (VerticalZoomMenuOwner& owner);
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void openMenu() override { owner.showVerticalAutoZoomPopup(); }
private:
    VerticalZoomMenuOwner& owner;
};

class AutoPitchCorrectButton : public juce::Button
{
public:
    AutoPitchCorrectButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class TrackChooserButton : public juce::Button
{
public:
    TrackChooserButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Switches the overtone view between one and two magnitude bands: a double bell while on. */
class MagSwitchButton : public juce::ToggleButton
{
public:
    MagSwitchButton();
    void resized() override;
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
private:
    const std::vector<float> samples;
    juce::Path singleBell, doubleBell;
};

class OverviewButton : public DefaultToggleButton
{
public:
    OverviewButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class ViewOrderButton : public juce::Button
{
public:
    ViewOrderButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class EditOkButton : public DefaultEditButton
{
public:
    EditOkButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class EditClearButton : public DefaultEditButton
{
public:
    EditClearButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace harlune
