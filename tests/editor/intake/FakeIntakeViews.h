#pragma once

#include "editor/intake/IntakeSideBar.h"
#include "editor/intake/IntakeTrackPanel.h"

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
    // Item ids start at 1 and 0 means nothing chosen, so the scale stays -1 until both items are
    // set, in either order. Note item 3 with scale item 2 packs as (2, 1).
    void selectScaleNoteItem (int itemId) override
    {
        scaleNoteItem = itemId;
        if (scaleItem > 0)
            scale = packScaleSelection (scaleNoteItem - 1, scaleItem - 1);
    }
    void selectScaleItem (int itemId) override
    {
        scaleItem = itemId;
        if (scaleNoteItem > 0)
            scale = packScaleSelection (scaleNoteItem - 1, scaleItem - 1);
    }
    void enableDetectedScalesButton() override { ++buttonEnables; }

    int64_t scale = -1;
    int scaleNoteItem = 0;
    int scaleItem = 0;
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
        // Runs after the change is stored, so the callback already finds it at the end of changes.
        if (onArrangementChanged)
            onArrangementChanged();
    }
    void scrollToTimeAndMeanPitch (float time, bool vertical) override { scrolls.push_back ({ time, vertical }); }
    void updateSize() override { ++sizeUpdates; }

    struct Change { bool fitHorizontalZoom, fitAmplitude, keepSelection; };
    struct Scroll { float time; bool vertical; };
    std::vector<Change> changes;
    std::vector<Scroll> scrolls;
    int sizeUpdates = 0;
    std::function<void()> onArrangementChanged;
};

} // namespace harlune::test
