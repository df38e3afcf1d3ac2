#pragma once

// Every custom button class, each at the size its owner's layout gives it and with the
// look-and-feel its owner sets on it, with the tooltip it carries and the icon colour it must show
// in each state. Shared by the catalogue test and the contact-sheet tool (bench/tools), so that
// both cover exactly the same list. Classes whose owners give no size keep the size of their
// neighbours in the control bar.

#include "ui/widgets/ControlBarButtons.h"
#include "ui/widgets/FileTabButton.h"
#include "ui/widgets/HarmonyButtons.h"
#include "ui/widgets/LabelButton.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/PreviewAutoCycleButton.h"
#include "ui/widgets/TrackPanelButtons.h"
#include "ui/widgets/TransportButtons.h"

#include <functional>
#include <memory>
#include <vector>

namespace harlune::catalogue
{

/** The states a button is shown in. */
enum class State { normal, highlighted, down, on, disabled, disabledOn };
inline constexpr State allStates[] { State::normal, State::highlighted, State::down, State::on, State::disabled, State::disabledOn };

inline const char* stateName (State s)
{
    switch (s)
    {
        case State::normal:      return "normal";
        case State::highlighted: return "highlighted";
        case State::down:        return "down";
        case State::on:          return "on";
        case State::disabled:    return "disabled";
        case State::disabledOn:  return "disabled+on";
    }
    return "";
}

/** Puts a button into a state (its enablement, toggle state and mouse state). */
inline void applyState (juce::Button& b, State s)
{
    const auto on = s == State::on || s == State::disabledOn;
    b.setEnabled (s != State::disabled && s != State::disabledOn);
    b.setToggleState (on, juce::dontSendNotification);
    b.setState (s == State::highlighted ? juce::Button::buttonOver
              : s == State::down        ? juce::Button::buttonDown
                                        : juce::Button::buttonNormal);
}

/** The grey level (R = G = B) of the icon in each state, in the order of allStates; 0 = not checked. */
using Greys = std::array<juce::uint8, 6>;

inline constexpr Greys transportRule { 0xFA, 0xFF, 0xFF, 0xFA, 0x78, 0x78 };
inline constexpr Greys modeRule      { 0xFA, 0xFF, 0xFF, 0xFA, 0xFA, 0xFA };
inline constexpr Greys cycleRule     { 0xFA, 0xFA, 0xFA, 0xFA, 0x78, 0xA0 };
inline constexpr Greys selectorRule  { 0xFA, 0xC8, 0xC8, 0xC8, 0x8C, 0x8C };
inline constexpr Greys fixed (juce::uint8 g) { return { g, g, g, g, g, g }; }
inline constexpr Greys unchecked     { 0, 0, 0, 0, 0, 0 };

struct FakeOwners : ColourModeMenuOwner, VerticalZoomMenuOwner, PreviewAutoCycleOwner
{
    void showColourModeMenu() override { ++colourMenus; }
    void showVerticalAutoZoomPopup() override { ++zoomMenus; }
    void setHoveredButton (PreviewAutoCycleButton* b) override { hovered = b; }

    int colourMenus = 0, zoomMenus = 0;
    PreviewAutoCycleButton* hovered = nullptr;
};

inline FakeOwners& fakeOwners()
{
    static FakeOwners owners;
    return owners;
}

struct Entry
{
    const char* name;
    int width, height;
    std::function<std::unique_ptr<juce::Button>()> make;
    const char* tooltip;
    Greys icon;
    /** The look-and-feel that the owner sets on the button, where it sets one. */
    std::function<std::unique_ptr<juce::LookAndFeel>()> ownerLook = {};
};

/** A button as its owner shows it: at the owner's size, with the owner's look-and-feel, which
    outlives the button. */
struct Specimen
{
    std::unique_ptr<juce::LookAndFeel> look;
    std::unique_ptr<juce::Button> button;

    juce::Button* operator->() const { return button.get(); }
    juce::Button& operator*() const { return *button; }
};

inline Specimen makeSpecimen (const Entry& entry)
{
    Specimen s;
    if (entry.ownerLook)
        s.look = entry.ownerLook();
    s.button = entry.make();
    if (s.look != nullptr)
        s.button->setLookAndFeel (s.look.get());
    s.button->setBounds (0, 0, entry.width, entry.height);
    s.button->setVisible (true);
    return s;
}

template <typename B, typename... Args>
std::function<std::unique_ptr<juce::Button>()> maker (Args... args)
{
    return [=] { return std::unique_ptr<juce::Button> (new B (args...)); };
}

inline std::vector<Entry> entries()
{
    auto& owners = fakeOwners();
    // The chooser makes its entries without text and gives them its tick colours.
    auto previewEntry = [&owners] {
        auto b = std::make_unique<PreviewAutoCycleButton> (owners, 0);
        b->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFFC8C8C8));
        b->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF646464));
        return std::unique_ptr<juce::Button> (std::move (b));
    };
    auto tab = [] { auto b = std::make_unique<FileTabButton>(); b->title = "Lead Vocal.wav"; return std::unique_ptr<juce::Button> (std::move (b)); };

    return {
        { "StopButton", 30, 24, maker<StopButton>(), "", transportRule },
        { "RewindButton", 35, 24, maker<RewindButton>(), "", transportRule },
        { "PlayButton", 37, 35, maker<PlayButton>(), "", transportRule },
        { "ForwardButton", 37, 24, maker<ForwardButton>(), "", transportRule },
        { "CycleButton", 30, 24, maker<CycleButton>(), "Cycle On/Off (Shortcut: C)", cycleRule },
        { "RecordButton", 30, 24, maker<RecordButton>(), "Host Transfer", fixed (0xE6) },
        { "LinkPlaybackButton", 30, 24, maker<LinkPlaybackButton>(), "", fixed (0xFA) },
        { "NoteModeButton", 28, 24, maker<NoteModeButton>(), "Note View", modeRule },
        { "LineModeButton", 28, 24, [&owners] { return std::unique_ptr<juce::Button> (new LineModeButton (owners)); }, "Pitch Track View", modeRule },
        { "PitchShiftButton", 28, 24, maker<PitchShiftButton>(), "Pitch / Amplitude Mode (Shortcut: 1)", modeRule },
        { "TimeStretchButton", 28, 24, maker<TimeStretchButton>(), "Timing Mode (Shortcut: 2)", modeRule },
        { "FreeDrawButton", 28, 24, maker<FreeDrawButton>(), "Pitch Drawing Mode (Shortcut: 3)", modeRule },
        { "FreeSelectionButton", 28, 24, maker<FreeSelectionButton>(), "Temporary Note Mode (Shortcut: 4)", modeRule },
        { "HarmonizerButton", 28, 24, maker<HarmonizerButton>(), "Harmony Mode (Shortcut: 5)", modeRule },
        { "NoteSeparationButton", 27, 24, maker<NoteSeparationButton>(), "Notes +/- Mode (Shortcut: 9 or temporary N)", modeRule },
        { "UndoButton", 30, 24, maker<UndoButton>(), "", modeRule },
        { "RedoButton", 30, 24, maker<RedoButton>(), "", modeRule },
        { "UndoRedoButton", 26, 24, maker<UndoRedoButton>(), "Undo/Redo History (Shortcut: E)", modeRule },
        { "SideBarButton", 26, 26, maker<SideBarButton>(), "Show SideBar (Options, Shortcut: 0)", { 0xFA, 0xFA, 0xE6, 0xE6, 0xFA, 0xE6 } },
        { "BurgerButton", 24, 24, maker<BurgerButton>(), "", fixed (0xFA) },
        { "LabelButton", 110, 18, [] { return std::unique_ptr<juce::Button> (new LabelButton (1, "Clear History")); }, "", { 0xFA, 0xFA, 0xFA, 0xFA, 0x78, 0x78 } },
        { "VerticalZoomButton", 24, 22, [&owners] { return std::unique_ptr<juce::Button> (new VerticalZoomButton (owners)); }, "Vertical zoom depending on visible notes (Shortcut: Z)", fixed (0xC8) },
        { "AutoPitchCorrectButton", 22, 22, maker<AutoPitchCorrectButton>(), "Auto Pitch Correction", { 0xE6, 0xE6, 0xC8, 0xC8, 0xE6, 0xC8 } },
        { "TrackChooserButton", 22, 22, maker<TrackChooserButton>(), "Track Switcher (Shortcut: T)", fixed (0xE6) },
        { "MagSwitchButton", 22, 22, maker<MagSwitchButton>(), "", fixed (0xE6) },
        { "OverviewButton", 24, 22, maker<OverviewButton>(), "Show Overview (Shortcut: O)", fixed (0xFA) },
        { "ViewOrderButton", 100, 18, maker<ViewOrderButton>(), "Change Clip Order (Seeing this button means that you have overlapping clips on this track)", fixed (0xE6) },
        { "EditOkButton", 20, 20, maker<EditOkButton>(), "Make changes permanent", fixed (0xE6) },
        { "EditClearButton", 20, 20, maker<EditClearButton>(), "Discard changes", fixed (0xE6) },
        { "HarmonizerMinusButton", 18, 18, maker<HarmonizerMinusButton>(), "Subtract from Harmony Timeline with mouse dragging", fixed (0xDC) },
        { "HarmonizerPlusButton", 18, 18, maker<HarmonizerPlusButton>(), "Add to Harmony Timeline with mouse dragging", fixed (0xDC) },
        { "HarmonizerClearButton", 18, 18, maker<HarmonizerClearButton>(), "Clear Harmony Timeline", fixed (0xDC) },
        { "HarmonizerExpandButton", 18, 18, maker<HarmonizerExpandButton>(), "Expand Harmony Timeline on the Arrangement", fixed (0xDC) },
        { "VoicePlusButton", 22, 22, maker<VoicePlusButton>(), "Add Harmony Voice", fixed (0xFA) },
        { "VoiceMinusButton", 22, 22, maker<VoiceMinusButton>(), "Delete Harmony Voice", fixed (0xFA) },
        { "VoiceMuteSoloButton", 20, 20, [] { return std::unique_ptr<juce::Button> (new VoiceMuteSoloButton ("M")); }, "", { 0xFA, 0xC8, 0xC8, 0xC8, 0xFA, 0xC8 } },
        { "VoicePitchSelectButton", 18, 18, maker<VoicePitchSelectButton>(), "", selectorRule },
        { "FileTabButton", 140, 24, tab, "", fixed (0xF0) },
        { "FileCloseButton", 16, 16, maker<FileCloseButton>(), "", fixed (0xF0) },
        { "PreviewAutoCycleButton", 14, 14, previewEntry, "", { 0xC8, 0xC8, 0xC8, 0xC8, 0x64, 0x64 },
          [] { return std::unique_ptr<juce::LookAndFeel> (new PreviewAutoCycleButtonLookAndFeel()); } },
    };
}

/** The entry of a class. */
inline Entry entryNamed (const juce::String& name)
{
    for (auto& entry : entries())
        if (name == entry.name)
            return entry;
    jassertfalse;
    return {};
}

/** Paints a component into an image `scale` times its size (so that thin strokes cover whole
    pixels in their own colour). */
inline juce::Image paintScaled (juce::Component& c, float scale, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (c.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt (c.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

} // namespace harlune::catalogue
