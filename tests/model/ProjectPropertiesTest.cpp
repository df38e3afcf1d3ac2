/*
 * Checks a static registry that maps a project key to one shared set of properties and each
 * listener to the set it is attached to. Attaching joins or creates the set, find looks it up by
 * listener, and the values go when the last listener leaves. Changes reach listeners through the
 * JUCE message queue, so a test must pump messages before it counts them.
 */
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "model/ProjectProperties.h"
#include "support/Waiting.h"

namespace harlune
{
namespace
{

struct Listener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// A failed ASSERT here returns only from this function; the calling test carries on with the
// failure recorded.
void pumpMessages()
{
    ASSERT_TRUE (test::dispatchPendingMessages());
}

class ProjectPropertiesTest : public ::testing::Test
{
protected:
    // The registry is static and outlives the fixture, so without this it would keep values and
    // pointers to dead listeners for the next test.
    void TearDown() override { ProjectProperties::clearRegistry(); }

    static constexpr ProjectProperties::Key projectA = 0x1000;
    static constexpr ProjectProperties::Key projectB = 0x2000;
    Listener first, second;
};

TEST_F (ProjectPropertiesTest, ListenersOfOneKeyShareValuesAndBothHearChanges)
{
    ProjectProperties::attach (projectA, &first);
    ProjectProperties::attach (projectA, &second);
    EXPECT_EQ (ProjectProperties::getNumListeners (projectA), 2);
    ASSERT_EQ (ProjectProperties::find (&first), ProjectProperties::find (&second));

    ProjectProperties::find (&first)->setValue (ProjectProperties::bpmKey, 96.5);
    EXPECT_DOUBLE_EQ (ProjectProperties::find (&second)->getDoubleValue ("BPM"), 96.5);
    EXPECT_EQ (ProjectProperties::find (&second)->getValue ("bpm"), juce::String()) << "keys are case-sensitive";

    EXPECT_EQ (first.changes, 0) << "change messages are asynchronous";
    pumpMessages();
    EXPECT_EQ (first.changes, 1);
    EXPECT_EQ (second.changes, 1);
}

TEST_F (ProjectPropertiesTest, ValuesLastUntilTheLastListenerLeaves)
{
    ProjectProperties::attach (projectA, &first);
    ProjectProperties::attach (projectA, &second);
    ProjectProperties::find (&first)->setValue ("Scale", 3);

    // The set survives while second is still attached, though first can no longer find it.
    ProjectProperties::detach (&first);
    EXPECT_EQ (ProjectProperties::find (&first), nullptr);
    EXPECT_EQ (ProjectProperties::find (&second)->getIntValue ("Scale"), 3);

    ProjectProperties::detach (&second);
    EXPECT_EQ (ProjectProperties::getNumListeners (projectA), 0);
    ProjectProperties::detach (&second); // a second detach does nothing

    ProjectProperties::attach (projectA, &first);
    EXPECT_FALSE (ProjectProperties::find (&first)->containsKey ("Scale"));
    pumpMessages();
    EXPECT_EQ (second.changes, 0) << "a detached listener hears nothing more";
}

TEST_F (ProjectPropertiesTest, ReattachingTheOnlyListenerResetsTheValues)
{
    ProjectProperties::attach (projectA, &first);
    ProjectProperties::find (&first)->setValue ("RefFreq", 442.0);
    // Attaching leaves the old set first. As first was its only listener, the set is dropped and a
    // fresh one made, even though the key is the same.
    ProjectProperties::attach (projectA, &first);
    EXPECT_EQ (ProjectProperties::getNumListeners (projectA), 1);
    EXPECT_FALSE (ProjectProperties::find (&first)->containsKey ("RefFreq"));
}

TEST_F (ProjectPropertiesTest, AttachingElsewhereMovesTheListener)
{
    EXPECT_EQ (ProjectProperties::find (&first), nullptr) << "never attached";
    ProjectProperties::create (projectB);
    EXPECT_EQ (ProjectProperties::getNumListeners (projectB), 0);

    ProjectProperties::attach (projectA, &first);
    ProjectProperties::attach (projectA, &second);
    ProjectProperties::find (&second)->setValue ("ScaleNote", 2);

    // The change to ScaleNote is still queued when first moves away, so first never hears of it.
    ProjectProperties::attach (projectB, &first);
    EXPECT_EQ (ProjectProperties::getNumListeners (projectA), 1);
    EXPECT_EQ (ProjectProperties::getNumListeners (projectB), 1);
    EXPECT_NE (ProjectProperties::find (&first), ProjectProperties::find (&second));
    EXPECT_EQ (ProjectProperties::find (&second)->getIntValue ("ScaleNote"), 2);

    // Pending change messages merge into one, so pumping between the two changes is what lets
    // second count 2.
    pumpMessages();
    ProjectProperties::find (&second)->setValue ("UseHostTempo", true);
    pumpMessages();
    EXPECT_EQ (first.changes, 0);
    EXPECT_EQ (second.changes, 2);
}

} // namespace
} // namespace harlune
