// Random gesture sequences in the editing modes, undone to the start and redone to the end: the
// stored form of every source (and the harmony timelines) comes back bit for bit.

#include "GestureTestSupport.h"

#include <random>

namespace harlune
{
namespace
{

// For each of 100 seeds, Sequence opens a panel over six notes and sends it twelve random gestures
// as synthetic mouse events. storedState turns the document into bytes before the gestures, after
// them, after all undos and after all redos; the test compares the first with the third and the
// second with the fourth. Every gesture starts with enter, which clears what the one before left
// in the panel, and run rebuilds the note cache after each, because the next gesture picks its
// target from the cached notes. The random choices come from one generator, so the seed in a
// failure's trace leads back to its sequence.
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;

using Bytes = std::vector<char>;

// An empty stream, such as that of a timeline without ranges, returns before any pointer
// arithmetic on its data.
Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    const auto* data = static_cast<const char*> (out.getData());
    return out.getDataSize() == 0 ? Bytes {} : Bytes (data, data + out.getDataSize());
}

/** The stored form of every source, and the committed harmony timelines. */
std::vector<Bytes> storedState (const Arrangement& a)
{
    std::vector<Bytes> state;
    for (const auto& [id, source] : a.sources)
    {
        juce::MemoryOutputStream out;
        source->write (out);
        state.push_back (bytesOf (out));
    }
    // The timelines go last, so the highest index in a failure message means the harmony ranges
    // and not a source.
    juce::MemoryOutputStream harmony;
    for (const auto& voice : a.harmonyRanges)
        for (const auto& [s, e] : voice)
        {
            harmony.writeFloat (s);
            harmony.writeFloat (e);
        }
    state.push_back (bytesOf (harmony));
    return state;
}

struct Sequence : test::GestureFixture
{
    explicit Sequence (unsigned seed) : random (seed)
    {
        arrangement.harmonyRanges.resize (1);
    }

    // Both ends are included: pick (0, 2) == 0 holds once in three. lo must not exceed hi, so the
    // callers need at least one note in the cache.
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }
    float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); }

    void enter (int mode)
    {
        p().discardPendingEdit();
        p().editMode = mode;
        // The exit event lies outside the panel, and hoveredHandle is reset by hand, so that no
        // hover from the former mode can decide what the next press grabs.
        mouse.panel.mouseExit (mouse.event ({ -10.0f, -10.0f }, {}, 1, juce::Time::getCurrentTime()));
        p().hoveredHandle = -1;
        p().selection.deselectAll();
    }

    int notes() { return (int) p().noteBounds.size(); }

    void pitchAmplitude()
    {
        enter (TrackPanel::pitchAmplitudeMode);
        const int k = pick (0, notes() - 1);
        // One gesture in six is a right press and release on handle 3 without a drag.
        if (pick (0, 5) == 0)
        {
            const auto at = pressHandle (k, 3, right);
            mouse.release (at.x, at.y);
            return;
        }
        if (pick (0, 2) == 0)
            p().selection.addToSelection (std::min (k + 1, notes() - 1));
        // Handles 0 to 6 only: handle 7 starts a preview and is left out. The offset below is at
        // least 3 pixels up or down, and the drag goes there in two steps.
        const auto at = pressHandle (k, pick (0, 6));
        const float dy = (pick (0, 1) == 0 ? -1.0f : 1.0f) * uniform (3.0f, 60.0f);
        const juce::ModifierKeys extra = pick (0, 1) == 0 ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        mouse.drag (at.x, at.y + dy * 0.5f, extra);
        mouse.drag (at.x, at.y + dy, extra);
        mouse.release (at.x, at.y + dy, extra);
    }

    void timing()
    {
        enter (TrackPanel::timingMode);
        const int d = pick (1, (int) p().drawEndTimes.size() - 1);
        const float t = p().drawEndTimes[(size_t) d];
        if (t < 0.0f)
            return;
        const float x = t * p().pixelsPerSecond;
        // -getY() is the top of the visible part in panel pixels, so the press falls either 10
        // pixels below that top or 30 above the bottom.
        const float y = pick (0, 1) == 0 ? (float) -p().getY() + 10.0f : (float) (-p().getY() + p().viewport.getHeight() - 30);
        mouse.move (x, y);
        if (p().hoveredBoundary == -1)
            return;
        const float dx = uniform (-15.0f, 15.0f);
        mouse.press (x, y, left);
        mouse.drag (x + dx * 0.3f, y);
        mouse.drag (x + dx, y);
        mouse.release (x + dx, y);
    }

    void drawing()
    {
        enter (TrackPanel::pitchDrawingMode);
        const int k = pick (0, notes() - 1);
        const auto r = p().noteBounds[(size_t) k];
        for (int n = pick (1, 3); --n >= 0;)
        {
            const float x = (float) r.getX() + uniform (0.1f, 0.9f) * (float) r.getWidth();
            const float y = (float) r.getCentreY() + uniform (-40.0f, 40.0f);
            mouse.move (x, y);
            mouse.press (x, y, left);
            mouse.release (x, y);
        }
        // The one to three clicks form a pending edit. Without this commit, the enter of the next
        // gesture would discard it.
        p().commitPendingEdit();
    }

    void splitOrMerge()
    {
        enter (TrackPanel::notesPlusMinusMode);
        const int k = pick (0, notes() - 1);
        const auto r = p().noteBounds[(size_t) k];
        // Half of the clicks land 2 pixels right of the note, the others within its middle 60
        // percent: for x 100 and width 50, at 152 or between 110 and 140.
        const float x = pick (0, 1) == 0 ? (float) r.getRight() + 2.0f : (float) r.getX() + uniform (0.2f, 0.8f) * (float) r.getWidth();
        const float y = (float) r.getCentreY();
        mouse.move (x, y);
        mouse.press (x, y, left);
        mouse.release (x, y);
    }

    void harmony()
    {
        enter (TrackPanel::harmonyMode);
        dynamic_cast<HarmonizerControlBar&> (TrackPanelProbe::harmonizerControlBar (p()))
            .plusButton.setToggleState (pick (0, 2) != 0, juce::dontSendNotification);
        const float a = uniform (0.0f, 500.0f), b = a + uniform (5.0f, 200.0f);
        mouse.stroke ({ a, 50.0f }, { b, 50.0f });
    }

    void run (int gestures)
    {
        for (int i = 0; i < gestures; ++i)
        {
            switch (pick (0, 4))
            {
                case 0: pitchAmplitude(); break;
                case 1: timing(); break;
                case 2: drawing(); break;
                case 3: splitOrMerge(); break;
                default: harmony(); break;
            }
            p().rebuildNoteCache();
        }
        enter (TrackPanel::pitchAmplitudeMode);
    }

    // Adding, removing or reordering a draw changes all later gestures of a seed.
    std::mt19937 random;
};

TEST (GestureUndoProperty, UndoToTheStartAndRedoToTheEndGiveBackEveryStoredMember)
{
    int totalSteps = 0;
    for (unsigned seed = 1; seed <= 100; ++seed)
    {
        SCOPED_TRACE (seed);
        Sequence f (seed);
        const auto start = storedState (f.arrangement);
        f.run (12);
        const auto edited = storedState (f.arrangement);
        const int steps = f.arrangement.getNumUndoSteps();
        // After the edits the index stands on the newest step, 8 for nine steps. Only then do as
        // many undos as there are steps lead exactly to -1, the index before the first step.
        ASSERT_EQ (f.arrangement.getUndoIndex(), steps - 1);
        totalSteps += steps;

        for (int i = 0; i < steps; ++i)
            f.p().undoEditStep (false);
        ASSERT_EQ (f.arrangement.getUndoIndex(), -1);
        const auto undone = storedState (f.arrangement);
        ASSERT_EQ (undone.size(), start.size());
        for (size_t s = 0; s < start.size(); ++s)
            EXPECT_TRUE (undone[s] == start[s]) << "source " << s;

        for (int i = 0; i < steps; ++i)
            f.p().redoEditStep (false);
        const auto redone = storedState (f.arrangement);
        for (size_t s = 0; s < edited.size(); ++s)
            EXPECT_TRUE (redone[s] == edited[s]) << "source " << s;
    }
    // The sequences did edit: most gestures leave a step.
    EXPECT_GT (totalSteps, 500);
}

} // namespace
} // namespace harlune
