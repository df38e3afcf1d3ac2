/*
 * Replaces the side bar and the track panel with recorders, so the intake can run without a user
 * interface. The side bar also feeds back into the code under test: a root and an index chosen
 * separately are combined into the packed scale that getScale returns. The panel keeps its calls
 * in order and can run a test's callback during a change.
 */
#pragma once

#include "session/intake/IntakeSideBar.h"
#include "session/intake/IntakeTrackPanel.h"

#include <functional>
#include <string>
#include <vector>

namespace harlune::test
{

/** A side bar that records what the intake asks of it. */
class FakeSideBar : public IntakeSideBar
{
public:
    void setBpmText (double bpm) override { bpmTexts.push_back (juce::String::formatted ("%.2f", bpm)); }
    int64_t getScale() const override { return scale; }
    void selectScaleRoot (int root) override
    {
        scaleRoot = root;
        // Packing waits until both parts are chosen, so getScale still returns -1 after the first
        // of the two calls, whichever comes first.
        if (scaleIndex >= 0)
            scale = packScaleSelection (scaleRoot, scaleIndex);
    }
    void selectScaleIndex (int index) override
    {
        scaleIndex = index;
        if (scaleRoot >= 0)
            scale = packScaleSelection (scaleRoot, scaleIndex);
    }
    void enableDetectedScalesButton() override { ++buttonEnables; }

    // Held apart from the root and index below, so clearing a selection means resetting this value
    // too.
    int64_t scale = -1;
    int scaleRoot = -1;     // none selected
    int scaleIndex = -1;
    int buttonEnables = 0;
    std::vector<juce::String> bpmTexts;
};

/** A track panel that records the calls it gets. */
class FakeTrackPanel : public IntakeTrackPanel
{
public:
    void arrangementChanged (bool fitHorizontalZoom, bool fitAmplitude, bool keepSelection) override
    {
        changes.push_back ({ fitHorizontalZoom, fitAmplitude, keepSelection });
        if (onArrangementChanged)
            onArrangementChanged();
    }
    void showNewTake (float time) override { newTakeViews.push_back (time); }
    void updateSize() override { ++sizeUpdates; }

    struct Change { bool fitHorizontalZoom, fitAmplitude, keepSelection; };
    std::vector<Change> changes;
    std::vector<float> newTakeViews;
    int sizeUpdates = 0;
    std::function<void()> onArrangementChanged;
};

} // namespace harlune::test
