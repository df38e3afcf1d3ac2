/*
 * Splits the buttons by whether they can stay switched on. Those that can derive from
 * DefaultToggleButton, whose drawBackground combines the toggle state with the press; undo, redo
 * and the menu button are plain juce::Button objects. The two with a curve icon keep their samples
 * for life and a path for the current size, so resized has to run before paintButton can show the
 * curve.
 */
#pragma once

#include "ui/widgets/DefaultToggleButton.h"
#include "ui/widgets/MenuOwners.h"
#include "ui/widgets/PressAndHoldButton.h"

namespace harlune
{

// The control bar's view, edit-mode, undo and panel buttons. Each paints its own icon; the
// control bar places them, groups them and wires their clicks. None takes the keyboard focus.

class NoteModeButton : public DefaultToggleButton
{
public:
    NoteModeButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The pitch-track view toggle: a short click toggles it; a right press, or a left press held
    800 ms, opens the control bar's colour-mode menu. */
class LineModeButton : public PressAndHoldButton<DefaultToggleButton>
{
public:
    // The owner is kept by reference and has to outlive the button.
    explicit LineModeButton (ColourModeMenuOwner& owner);
    void resized() override;
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    // The button holds no menu itself; it passes the request on to the owner.
    void openMenu() override { owner.showColourModeMenu(); }
private:
    ColourModeMenuOwner& owner;
    // Independent of the size, so it is filled once at construction and only read afterwards.
    const std::vector<float> samples;
    // Derived from samples and the button's size; until the first resized it is empty and strokes
    // nothing.
    juce::Path icon;
};

class PitchShiftButton : public DefaultToggleButton
{
public:
    PitchShiftButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class TimeStretchButton : public DefaultToggleButton
{
public:
    TimeStretchButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class FreeDrawButton : public DefaultToggleButton
{
public:
    FreeDrawButton();
    // Rebuilds the cached curve. The rings are computed in paintButton, so without this step they
    // would move with a new size while the curve stayed behind.
    void resized() override;
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
private:
    const std::vector<float> samples;
    juce::Path icon;
};

class FreeSelectionButton : public DefaultToggleButton
{
public:
    FreeSelectionButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class HarmonizerButton : public DefaultToggleButton
{
public:
    HarmonizerButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class NoteSeparationButton : public DefaultToggleButton
{
public:
    NoteSeparationButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// It has no inherited drawBackground and paints only its arc and arrowhead, so what lies behind
// the button shows through.
class UndoButton : public juce::Button
{
public:
    UndoButton() : juce::Button ("Undo") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class RedoButton : public juce::Button
{
public:
    RedoButton() : juce::Button ("Redo") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class UndoRedoButton : public DefaultToggleButton
{
public:
    UndoRedoButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// Paints two backgrounds, the inherited one and then a raised one over it.
class SideBarButton : public DefaultToggleButton
{
public:
    SideBarButton();
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// Its background turns active only while pressed, as the toggle state is not consulted.
class BurgerButton : public juce::Button
{
public:
    BurgerButton() : juce::Button ("Menu") { setWantsKeyboardFocus (false); }
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace harlune
