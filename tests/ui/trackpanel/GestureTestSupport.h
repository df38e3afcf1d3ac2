#pragma once

// A panel over one analysed clip of six notes, and a mouse that sends it synthetic events.

#include "TrackPanelTestSupport.h"

#include "model/TestRecords.h"

#include <gtest/gtest.h>

namespace harlune::test
{

/** Frames of the six notes of the gesture fixture's source. */
inline const std::vector<std::pair<int, int>> gestureNotes { { 20, 60 }, { 70, 110 }, { 120, 160 },
                                                             { 170, 210 }, { 220, 260 }, { 270, 310 } };

/** Sends a panel press, drags and releases as the framework would: positions in panel pixels,
    the press at a fixed time, drags later (past the handles' 30 ms dead time). */
struct Mouse
{
    explicit Mouse (TrackPanel& p) : panel (p) {}

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks, juce::Time time) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &panel, &panel, time, downAt, downTime, clicks, false };
    }

    void move (float x, float y)
    {
        panel.mouseMove (event ({ x, y }, {}, 1, juce::Time::getCurrentTime()));
    }

    /** held: how long the button has been down when the release comes (getLengthOfMousePress
        measures against the clock). */
    void press (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int held = 100, int clicks = 1)
    {
        downAt = { x, y };
        downTime = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (held);
        heldMs = held;
        buttons = mods;
        panel.mouseDown (event (downAt, mods, clicks, downTime));
    }

    void drag (float x, float y, juce::ModifierKeys extra = {}, int afterMs = 50)
    {
        panel.mouseDrag (event ({ x, y }, buttons.withFlags (extra.getRawFlags()), 1,
                                downTime + juce::RelativeTime::milliseconds (afterMs)));
    }

    void release (float x, float y, juce::ModifierKeys extra = {}, int clicks = 1)
    {
        panel.mouseUp (event ({ x, y }, buttons.withFlags (extra.getRawFlags()), clicks,
                              downTime + juce::RelativeTime::milliseconds (heldMs)));
    }

    /** Press, one drag step and release, all at the same extra modifiers. */
    void stroke (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        move (from.x, from.y);
        press (from.x, from.y, mods);
        drag (to.x, to.y);
        release (to.x, to.y);
    }

    TrackPanel& panel;
    juce::Point<float> downAt;
    juce::Time downTime;
    juce::ModifierKeys buttons;
    int heldMs = 100;
};

/** The panel over clip 1, which shows the whole of source 0 (six notes, 400 frames at 44.1 kHz)
    from time 0. */
struct GestureFixture : PanelFixture
{
    explicit GestureFixture (int frames = 400, const std::vector<std::pair<int, int>>& notes = gestureNotes, bool plugin = false)
        : PanelFixture (plugin)
    {
        auto& s = addSource (0, std::make_unique<TrackAnalysis> (makeRecord (frames, notes)));
        s.owner = &arrangement;
        addClip (1, 0, 0.0, 0.0, frames * s.frameDuration);
        settle();
        panel->rebuildNoteCache();
    }

    TrackAnalysis& source() { return *arrangement.getSource (0); }
    TrackPanel& p() { return *panel; }

    /** The centre of handle h of the hovered note, after the mouse moved onto note k's middle. */
    juce::Point<float> handleCentre (int k, int h)
    {
        hover (k);
        const auto& areas = panel->handleAreas;
        if ((size_t) h + 1 >= areas.size())
            return {};
        return areas[(size_t) h + 1].getCentre();
    }

    /** Moves the mouse to the middle of note k (its body). */
    juce::Point<float> hover (int k)
    {
        const auto c = panel->noteBounds[(size_t) k].getCentre().toFloat();
        mouse.move (c.x, c.y);
        return c;
    }

    /** Moves onto handle h of note k and presses there. */
    juce::Point<float> pressHandle (int k, int h, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto c = handleCentre (k, h);
        mouse.move (c.x, c.y);
        mouse.press (c.x, c.y, mods);
        return c;
    }

    const UndoStep& lastStep() const { return arrangement.getUndoStep (arrangement.getUndoIndex()); }

    Mouse mouse { *panel };
};

} // namespace harlune::test
