#pragma once

// A mouse that sends synthetic events to any component, a listener that counts change messages
// and a stand-in for the time bar's editor: what the view tests drive the views with.

#include "ui/views/TimeBarEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace harlune::test
{

struct ViewMouse
{
    explicit ViewMouse (juce::Component& c) : target (c) {}

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downAt, now, clicks, false };
    }

    void move (float x, float y) { target.mouseMove (event ({ x, y }, {})); }
    void exit() { target.mouseExit (event ({ -1.0f, -1.0f }, {})); }

    void press (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = { x, y };
        buttons = mods;
        target.mouseDown (event (downAt, mods));
    }
    void drag (float x, float y, juce::ModifierKeys extra = {})
    {
        target.mouseDrag (event ({ x, y }, buttons.withFlags (extra.getRawFlags())));
    }
    void release (float x, float y, juce::ModifierKeys extra = {})
    {
        target.mouseUp (event ({ x, y }, buttons.withFlags (extra.getRawFlags())));
    }
    void doubleClick (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDoubleClick (event ({ x, y }, mods, 2));
    }
    /** Move there, press, drag to the end and release there (a gesture in one go). */
    void stroke (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        move (from.x, from.y);
        press (from.x, from.y, mods);
        drag (to.x, to.y);
        release (to.x, to.y);
    }
    void wheel (float x, float y, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails w {};
        w.deltaX = deltaX;
        w.deltaY = deltaY;
        target.mouseWheelMove (event ({ x, y }, {}), w);
    }

    juce::Component& target;
    juce::Point<float> downAt;
    juce::ModifierKeys buttons;
};

/** Counts synchronous and asynchronous change messages, calling back on each. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++count;
        if (onChange)
            onChange();
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
    std::function<void()> onChange;
};

/** The editor a time bar asks: plain members, and the range edits it was asked for. */
struct FakeTimeBarEditor : TimeBarEditor
{
    bool hasCycleMode() const override { return cycleMode; }
    bool isHostBound() const override { return hostBound; }
    float getMainTrackTime() const override { return mainTrackTime; }
    bool isPlaybackRunning() const override { return playing; }
    HostKind getHostKind() const override { return host; }
    std::vector<std::pair<float, float>> getTimeRanges() const override { return ranges; }
    void moveTimeRangeEdge (int index, float time, bool isStart, bool commit) override
    {
        moves.push_back ({ index, time, isStart, commit });
    }
    void cutTimeRange (bool commit, float start, float end) override { cuts.push_back ({ commit, start, end }); }

    struct Move
    {
        int index;
        float time;
        bool isStart, commit;
    };
    struct Cut
    {
        bool commit;
        float start, end;
    };

    bool cycleMode = true, hostBound = false, playing = false;
    float mainTrackTime = 0.0f;
    HostKind host = HostKind::other;
    std::vector<std::pair<float, float>> ranges;
    std::vector<Move> moves;
    std::vector<Cut> cuts;
};

} // namespace harlune::test
