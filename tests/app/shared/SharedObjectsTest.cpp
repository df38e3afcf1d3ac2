#include "app/shared/SharedObjects.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/GlobalThreadPool.h"
#include "ui/widgets/BrightnessManager.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace harlune
{
namespace
{

/** Points the settings file at a scratch configuration folder and restores the injected count. */
class SharedObjectsTest : public ::testing::Test
{
protected:
    SharedObjectsTest()
    {
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~SharedObjectsTest() override
    {
        SharedObjectsProbe::makers().logicalCpuCount = 0;
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    juce::File settingsFile() const { return folder.getChildFile ("Harlune").getChildFile ("Harlune.settings"); }

    const juce::File folder = test::uniqueTestFolder ("shared-objects");
    std::optional<std::string> previous;
};

TEST_F (SharedObjectsTest, TwoAcquiresMakeOneSetAndTheSecondReleaseTakesItAway)
{
    ASSERT_EQ (GlobalThreadPool::getInstance(), nullptr);

    acquireSharedObjects();
    auto* pool = GlobalThreadPool::getInstance();
    auto* task = PitchTrackTask::getInstance();
    auto* brightness = BrightnessManager::getInstance();
    ASSERT_NE (pool, nullptr);
    ASSERT_NE (task, nullptr);
    ASSERT_NE (brightness, nullptr);
    ASSERT_NE (AnalysisResultRegistry::getInstance(), nullptr);
    ASSERT_NE (GlobalPropertiesFile::getInstance(), nullptr);

    acquireSharedObjects();
    EXPECT_EQ (GlobalThreadPool::getInstance(), pool);
    EXPECT_EQ (PitchTrackTask::getInstance(), task);

    releaseSharedObjects();   // the first release destroys nothing
    EXPECT_EQ (GlobalThreadPool::getInstance(), pool);
    EXPECT_EQ (BrightnessManager::getInstance(), brightness);
    EXPECT_NE (GlobalPropertiesFile::getInstance(), nullptr);
    EXPECT_FALSE (settingsFile().existsAsFile());

    releaseSharedObjects();   // the second destroys all, writing the unchanged settings
    EXPECT_EQ (GlobalThreadPool::getInstance(), nullptr);
    EXPECT_EQ (PitchTrackTask::getInstance(), nullptr);
    EXPECT_EQ (BrightnessManager::getInstance(), nullptr);
    EXPECT_EQ (AnalysisResultRegistry::getInstance(), nullptr);
    EXPECT_EQ (GlobalPropertiesFile::getInstance(), nullptr);
    EXPECT_TRUE (settingsFile().existsAsFile());

    // The next acquire gives fresh objects.
    {
        const ScopedSharedObjects use;
        ASSERT_NE (BrightnessManager::getInstance(), nullptr);
        EXPECT_EQ (BrightnessManager::getInstance()->getBrightness(), 1.0f);
        EXPECT_FALSE (PitchTrackTask::hasCachedResult ("/a.wav"));
        EXPECT_NE (GlobalThreadPool::getInstance(), nullptr);
    }
    EXPECT_EQ (GlobalThreadPool::getInstance(), nullptr);
}

TEST_F (SharedObjectsTest, ThePoolFollowsTheInjectedProcessorCount)
{
    struct Case { int processors, workers, cap; };
    for (const auto c : { Case { 1, 1, 1 }, Case { 8, 8, 7 } })
    {
        SCOPED_TRACE (c.processors);
        SharedObjectsProbe::makers().logicalCpuCount = c.processors;
        const ScopedSharedObjects use;
        auto* pool = GlobalThreadPool::getInstance();
        ASSERT_NE (pool, nullptr);
        EXPECT_EQ (pool->getNumWorkers(), c.workers);
        EXPECT_EQ (pool->getLimitedCap(), c.cap);
    }
}

} // namespace
} // namespace harlune
