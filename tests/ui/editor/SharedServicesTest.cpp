/*
 * Checks the process-wide services that editors share and that are counted by their users. The
 * first acquire builds the set in a fixed order, later ones only raise the count, and the release
 * that brings it back to zero destroys what the set built. The fixture's maker records which
 * services exist at the moment it is called, which makes the order visible. As the services are
 * global, a test must give back every use before it ends, or the next one would start with
 * leftovers.
 */
#include "ui/editor/SharedServices.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/GlobalThreadPool.h"
#include "model/ProjectProperties.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace harlune
{
namespace
{

struct TestEditorRegistry : TooltipEditorRegistry
{
    explicit TestEditorRegistry (int& destroyedCounter) : destroyed (destroyedCounter) {}
    // Counts into the fixture through a reference, so the destruction can still be seen once the
    // registry is gone. The fixture has to outlive the registry.
    ~TestEditorRegistry() override { ++destroyed; }
    bool isRegisteredEditor (const TooltipEditor*) const override { return false; }
    int& destroyed;
};

/** Points the settings file at a scratch configuration folder for one test. */
class SharedServicesTest : public ::testing::Test
{
protected:
    SharedServicesTest()
    {
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv. An optional keeps a variable that was not set apart from one that was set to
        // nothing, so the destructor can restore either state.
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~SharedServicesTest() override
    {
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    /** Makers that note which services existed when the editor registry was made. */
    SharedServices::Makers makers()
    {
        SharedServices::Makers m;
        // Runs inside acquire, not here, and captures the fixture by pointer, so it must not be
        // called after the fixture is gone. The order of the flags is settings, pool, pitch task,
        // brightness, results.
        m.editorRegistry = [this]
        {
            seenAtRegistry = { GlobalPropertiesFile::getInstance() != nullptr, GlobalThreadPool::getInstance() != nullptr,
                               PitchTrackTask::getInstance() != nullptr, BrightnessManager::getInstance() != nullptr,
                               AnalysisResultRegistry::getInstance() != nullptr };
            ++registriesMade;
            return std::make_unique<TestEditorRegistry> (registriesDestroyed);
        };
        return m;
    }

    // Also shows, at the start of a test, that nothing is left over from an earlier one.
    static bool anyServiceExists()
    {
        return GlobalPropertiesFile::getInstance() != nullptr || GlobalThreadPool::getInstance() != nullptr
            || PitchTrackTask::getInstance() != nullptr || TooltipEditorRegistry::getInstance() != nullptr
            || BrightnessManager::getInstance() != nullptr || AnalysisResultRegistry::getInstance() != nullptr;
    }

    const juce::File folder = juce::File::createTempFile ("shared-services");
    std::optional<std::string> previous;
    std::vector<bool> seenAtRegistry;
    int registriesMade = 0, registriesDestroyed = 0;
};

TEST_F (SharedServicesTest, TheFirstUserBuildsTheSetInOrderAndTheLastTakesItAway)
{
    ASSERT_FALSE (anyServiceExists());
    ASSERT_EQ (SharedServices::getNumUsers(), 0);

    SharedServices::acquire (makers());
    EXPECT_EQ (SharedServices::getNumUsers(), 1);
    // Settings, pool and task come before the editor registry; brightness and results after it.
    EXPECT_EQ (seenAtRegistry, (std::vector<bool> { true, true, true, false, false }));
    EXPECT_NE (TooltipEditorRegistry::getInstance(), nullptr);
    EXPECT_NE (BrightnessManager::getInstance(), nullptr);
    EXPECT_NE (AnalysisResultRegistry::getInstance(), nullptr);
    EXPECT_EQ (GlobalPropertiesFile::getInstance()->getFile().getParentDirectory(),
               folder.getChildFile ("Harlune"));

    // The address is kept so that the checks below can tell the same pool from one that was
    // rebuilt.
    auto* pool = GlobalThreadPool::getInstance();
    SharedServices::acquire (makers());   // a second user builds nothing
    EXPECT_EQ (registriesMade, 1);
    EXPECT_EQ (GlobalThreadPool::getInstance(), pool);

    // Made while two users remain, so that the last release finds project properties in place.
    // Asking for the listeners of 7 afterwards must still work and give 0.
    ProjectProperties::create (7);
    SharedServices::release();            // and its going destroys nothing
    EXPECT_EQ (GlobalThreadPool::getInstance(), pool);
    EXPECT_EQ (registriesDestroyed, 0);

    SharedServices::release();
    EXPECT_FALSE (anyServiceExists());
    EXPECT_EQ (registriesDestroyed, 1);
    EXPECT_EQ (ProjectProperties::getNumListeners (7), 0);
    EXPECT_TRUE (folder.getChildFile ("Harlune").getChildFile ("Harlune.settings").existsAsFile());   // written though unchanged

    // A new first user gets a fresh set.
    {
        // Acquires here and releases at the end of the block, after which no service may be left.
        const SharedServices::ScopedUse use (makers());
        EXPECT_EQ (registriesMade, 2);
        EXPECT_EQ (BrightnessManager::getInstance()->getBrightness(), 1.0f);
        EXPECT_FALSE (PitchTrackTask::hasCachedResult ("/a.wav"));
    }
    EXPECT_FALSE (anyServiceExists());
}

TEST_F (SharedServicesTest, AServiceThatAlreadyExistsIsNotMadeAgainAndStaysItsOwners)
{
    // Constructing these makes them the current instances, so acquire finds both present and fills
    // in only what is missing.
    GlobalThreadPool ownPool (2);
    BrightnessManager ownBrightness;

    SharedServices::acquire ({});
    EXPECT_EQ (GlobalThreadPool::getInstance(), &ownPool);
    EXPECT_EQ (BrightnessManager::getInstance(), &ownBrightness);
    EXPECT_NE (PitchTrackTask::getInstance(), nullptr);
    EXPECT_EQ (TooltipEditorRegistry::getInstance(), nullptr);   // no maker, no registry

    // The release takes away the pitch task that acquire made, but leaves the two objects on this
    // stack, which would otherwise be destroyed twice.
    SharedServices::release();
    EXPECT_EQ (GlobalThreadPool::getInstance(), &ownPool);
    EXPECT_EQ (BrightnessManager::getInstance(), &ownBrightness);
    EXPECT_EQ (PitchTrackTask::getInstance(), nullptr);
}

} // namespace
} // namespace harlune
