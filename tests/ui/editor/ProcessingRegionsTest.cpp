/*
 * Drives the editor's processing regions, which are ranges in seconds, through merging, moving a
 * bound and cutting. setRangeList gives the starting ranges without adding an undo step. The
 * working regions can then run ahead of the committed ones, and the tests read whichever list an
 * operation is meant to change. Undo steps are counted to tell committed, undoable changes from
 * the others.
 */
#include "EditorTestSupport.h"

#include "model/EditRecord.h"

#include <gtest/gtest.h>

namespace harlune::test
{

using Regions = std::vector<std::pair<float, float>>;

class ProcessingRegions : public ::testing::Test
{
protected:
    // The editor is built from the standalone and the settings, so it is declared after them:
    // members are made in this order and destroyed in reverse.
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
};

TEST_F (ProcessingRegions, MergingSortsFirstSoThatNoOverlapIsKept)
{
    struct Case
    {
        Regions in, out;
    };
    // In the first case the second range lies inside the first, and the third starts at 4.0,
    // before the first ends at 4.5, so all three become 0 to 5. The fourth case has a gap and is
    // only put in order.
    const Case cases[] = {
        { { { 0.0f, 4.5f }, { 2.0f, 3.0f }, { 4.0f, 5.0f } }, { { 0.0f, 5.0f } } },
        { { { 0.0f, 2.0f }, { 1.0f, 3.0f } }, { { 0.0f, 3.0f } } },
        { { { 0.0f, 1.0f }, { 1.0f, 2.0f } }, { { 0.0f, 2.0f } } },      // touching ends merge
        { { { 3.0f, 4.0f }, { 0.0f, 1.0f } }, { { 0.0f, 1.0f }, { 3.0f, 4.0f } } },
        { { { 2.0f, 3.0f } }, { { 2.0f, 3.0f } } },
    };
    for (const auto& c : cases)
    {
        editor.setRangeList (c.in);
        editor.mergeProcessingRegions();
        EXPECT_EQ (editor.getWorkingRegions(), c.out);
    }
}

TEST_F (ProcessingRegions, ABoundStopsATenthOfASecondShortOfTheOther)
{
    editor.getTrackPanel().timelineLength = 10.0f;
    editor.setRangeList ({ { 1.0f, 2.0f } });
    // The start may come no nearer to the end than 2.0 - 0.1, so 1.95 becomes 1.9.
    editor.moveProcessingRegionBound (0, true, false, 1.95f);
    EXPECT_EQ (editor.getWorkingRegions(), (Regions { { 1.9f, 2.0f } }));
    EXPECT_EQ (editor.getProcessingRegions(), (Regions { { 1.0f, 2.0f } }));   // not committed

    // This move begins from the committed 1.0 to 2.0, not from the working start of 1.9, and the
    // end stops at 1.0 + 0.1.
    editor.moveProcessingRegionBound (0, false, true, 1.02f);
    EXPECT_EQ (editor.getProcessingRegions(), (Regions { { 1.0f, 1.1f } }));
    ASSERT_EQ (editor.getArrangement().getNumUndoSteps(), 1);
    EXPECT_EQ (editor.getArrangement().getUndoStep (0).records[0].kind, editProcessingRegion);

    // Clamped into the timeline; undo brings the list back.
    editor.moveProcessingRegionBound (0, false, true, 25.0f);
    EXPECT_EQ (editor.getProcessingRegions(), (Regions { { 1.0f, 10.0f } }));
    editor.undoSteps (1);
    EXPECT_EQ (editor.getProcessingRegions(), (Regions { { 1.0f, 1.1f } }));
    editor.redoSteps (1);
    EXPECT_EQ (editor.getProcessingRegions(), (Regions { { 1.0f, 10.0f } }));
}

TEST_F (ProcessingRegions, CuttingSplitsTrimsAndDropsWhatIsShorterThanFiftyMilliseconds)
{
    struct Case
    {
        Regions in;
        float start, end;
        Regions out;
    };
    // Cutting 1 to 2 s out of 1.98 to 2.03 leaves 30 ms after the cut, and out of 0.97 to 1.01 it
    // leaves 30 ms before it. Both remainders are under 50 ms and vanish, while a region wholly
    // inside the cut leaves nothing at all.
    const Case cases[] = {
        { { { 0.5f, 3.0f } }, 1.0f, 2.0f, { { 0.5f, 1.0f }, { 2.0f, 3.0f } } },
        { { { 1.98f, 2.03f } }, 1.0f, 2.0f, {} },
        { { { 0.97f, 1.01f } }, 1.0f, 2.0f, {} },
        { { { 1.2f, 1.8f }, { 2.5f, 3.0f } }, 1.0f, 2.0f, { { 2.5f, 3.0f } } },
        { { { 0.0f, 1.5f }, { 1.7f, 4.0f } }, 1.0f, 2.0f, { { 0.0f, 1.0f }, { 2.0f, 4.0f } } },
    };
    for (const auto& c : cases)
    {
        editor.setRangeList (c.in);
        editor.cutProcessingRegion (false, c.start, c.end);
        EXPECT_EQ (editor.getProcessingRegions(), c.out);
    }
    // With false as its first argument, cutting changed the committed list five times without an
    // undo step; the call with true below adds one.
    EXPECT_EQ (editor.getArrangement().getNumUndoSteps(), 0);

    editor.setRangeList ({ { 0.5f, 3.0f } });
    editor.cutProcessingRegion (true, 1.0f, 2.0f);
    EXPECT_EQ (editor.getArrangement().getNumUndoSteps(), 1);
    editor.undoSteps (1);
    EXPECT_EQ (editor.getProcessingRegions(), (Regions { { 0.5f, 3.0f } }));
}

TEST_F (ProcessingRegions, AChildWindowIsRemovedAndEndsItsModalState)
{
    juce::Component child;
    // The child lives on the stack, so closing it has to detach it from the editor without
    // deleting it.
    editor.addAndMakeVisible (child);
    editor.closeChildWindow (&child, 1);
    EXPECT_EQ (child.getParentComponent(), nullptr);
    editor.closeChildWindow (nullptr, 0);
}

} // namespace harlune::test
