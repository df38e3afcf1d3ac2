/*
 * Tests how detectScales ranks the keys found in an arrangement's sources and when it hands the
 * winner to the side bar. Sources are added to one Arrangement, and each test compares the
 * DetectedScales result with what the fake side bar recorded. The side bar keeps its selection
 * between calls, so the order of the calls within a test matters.
 */
#include "session/intake/DetectedScales.h"

#include "FakeIntakeViews.h"
#include "model/Arrangement.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct DetectedScalesTest : ::testing::Test
{
    /** Adds a source whose frames carry these pitches, all voiced. */
    void addSource (const std::vector<float>& pitches)
    {
        TrackAnalysis record;
        record.pitch = pitches;
        record.voiced = std::vector<bool> (pitches.size(), true);
        arrangement.addSource (record);
    }

    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    test::FakeSideBar sideBar;
    DetectedScales detected;
};

TEST_F (DetectedScalesTest, AnEmptyDocumentStillAppliesItsFirstCandidate)
{
    detectScales (arrangement, detected, sideBar, true);

    ASSERT_EQ (detected.candidates.size(), 24u);
    EXPECT_EQ (detected.root, 0);
    EXPECT_EQ (detected.scaleIndex, 0);
    EXPECT_EQ (sideBar.scaleRoot, 0);
    EXPECT_EQ (sideBar.scaleIndex, 0);
}

TEST_F (DetectedScalesTest, AppliesTheBestKeyOnlyWhenAskedAndNoScaleIsShown)
{
    addSource ({ 60.0f, 62.0f, 64.0f, 65.0f, 67.0f, 69.0f, 71.0f });

    detectScales (arrangement, detected, sideBar, false);
    EXPECT_EQ (sideBar.scaleRoot, -1);
    EXPECT_EQ (sideBar.buttonEnables, 1);

    detectScales (arrangement, detected, sideBar, true);
    EXPECT_EQ (sideBar.scaleRoot, 0);
    EXPECT_EQ (sideBar.scaleIndex, 0);

    // A second source changes the list but leaves the shown scale alone.
    addSource (std::vector<float> (40, 67.0f));
    detectScales (arrangement, detected, sideBar, true);
    // Forty frames on pitch 67 outweigh the seven of the first source, so the list is now led by
    // root 4 with index 1, while the side bar still shows root 0.
    EXPECT_EQ (detected.root, 4);
    EXPECT_EQ (detected.scaleIndex, 1);
    EXPECT_EQ (sideBar.scaleRoot, 0);
    EXPECT_EQ (sideBar.scaleIndex, 0);
    // The button is enabled once per detectScales call, including the first one, which applied
    // nothing.
    EXPECT_EQ (sideBar.buttonEnables, 3);
}

} // namespace
} // namespace harlune
