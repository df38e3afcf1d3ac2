/*
 * Checks the lifetime of the process-wide objects: the first acquire makes them, a second one
 * shares them, and they go away only when both have been released. That last release also writes
 * the settings file and clears the installed track switcher, at a point between the end of the
 * analysis results and the end of the settings. The fixture redirects the configuration folder
 * before anything is acquired, so the file lands in a scratch folder. The pool's size is tested
 * through an injected processor count.
 */
#include "app/shared/SharedObjects.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/GlobalThreadPool.h"
#include "ui/editor/TrackSwitcher.h"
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
        // The value is copied into a string because the setenv call below may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~SharedObjectsTest() override
    {
        // The count is reached through a static function and outlasts the fixture, so the 8 of the
        // last pool case would otherwise carry over into later tests.
        SharedObjectsProbe::makers().logicalCpuCount = 0;
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    juce::File settingsFile() const { return folder.getChildFile ("Harlune").getChildFile ("Harlune.settings"); }

    const juce::File folder = test::uniqueTestFolder ("shared-objects");
    // Stays empty if the variable was not set, so that the destructor removes it instead of
    // leaving an empty value behind.
    std::optional<std::string> previous;
};

/** Notes when the release empties the switchers, and what was gone by then. */
struct ClearingSwitcher : TrackSwitcher
{
    void addTrack (uint64_t, MainComponent&) override {}
    void removeTrack (uint64_t, MainComponent&) override {}
    void writeTrackState (uint64_t, MainComponent&, juce::OutputStream&) override {}
    void readTrackState (uint64_t, MainComponent&, juce::InputStream&) override {}
    bool isShown (uint64_t) override { return false; }
    void show (uint64_t, juce::Component&, bool) override {}
    void hide (uint64_t) override {}
    bool handleKey (uint64_t, const juce::KeyPress&, bool) override { return false; }
    bool isOwnedBy (uint64_t, const juce::Component&) override { return false; }
    void layOut (uint64_t) override {}
    void clear() override
    {
        ++clears;
        // Both states are sampled during the call, since after the release both instances are null
        // and the order could no longer be told.
        resultsGone = AnalysisResultRegistry::getInstance() == nullptr;
        settingsLeft = GlobalPropertiesFile::getInstance() != nullptr;
    }
    int clears = 0;
    bool resultsGone = false, settingsLeft = false;
};

TEST_F (SharedObjectsTest, TwoAcquiresMakeOneSetAndTheSecondReleaseTakesItAway)
{
    ASSERT_EQ (GlobalThreadPool::getInstance(), nullptr);
    ClearingSwitcher switcher;
    TrackSwitcher::install (&switcher);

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
    EXPECT_EQ (switcher.clears, 0);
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
    EXPECT_EQ (switcher.clears, 1);   // after the analysis results, before the settings
    EXPECT_TRUE (switcher.resultsGone);
    EXPECT_TRUE (switcher.settingsLeft);
    // The installed switcher is a local of this test, so its pointer has to be withdrawn before
    // the test returns.
    TrackSwitcher::install (nullptr);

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
    // With 8 processors the limited cap is one below the 8 workers; with 1 processor it stays at
    // 1, as a cap of 0 would let nothing run.
    for (const auto c : { Case { 1, 1, 1 }, Case { 8, 8, 7 } })
    {
        SCOPED_TRACE (c.processors);
        SharedObjectsProbe::makers().logicalCpuCount = c.processors;
        // The count must be set before this acquire, which makes the pool. The release at the end
        // of each pass lets the next case start with a new pool.
        const ScopedSharedObjects use;
        auto* pool = GlobalThreadPool::getInstance();
        ASSERT_NE (pool, nullptr);
        EXPECT_EQ (pool->getNumWorkers(), c.workers);
        EXPECT_EQ (pool->getLimitedCap(), c.cap);
    }
}

} // namespace
} // namespace harlune
