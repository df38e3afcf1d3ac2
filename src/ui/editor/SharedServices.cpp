/*
 * Builds the process-wide services for the first user and destroys them after the last, counting
 * users in one static set. Later acquire calls only raise the count, so their makers are ignored.
 */
#include "ui/editor/SharedServices.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/ThreadRoles.h"
#include "model/ProjectProperties.h"
#include "ui/editor/TrackSwitcher.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    // A pointer is filled only when this set made the service itself; for an instance that already
    // existed it stays null, and release leaves that instance alone.
    struct ServiceSet
    {
        int users = 0;
        std::unique_ptr<GlobalThreadPool> pool;
        std::unique_ptr<PitchTrackTask> task;
        std::unique_ptr<TooltipEditorRegistry> editorRegistry;
        std::unique_ptr<BrightnessManager> brightness;
    };

    ServiceSet& services()
    {
        static ServiceSet set;
        return set;
    }
}

void SharedServices::acquire (const Makers& makers)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& set = services();
    // The count rises even on the early return, so every acquire needs its own release.
    if (set.users++ != 0)
        return;

    GlobalPropertiesFile::getOrCreateInstance();

    if (GlobalThreadPool::getInstance() == nullptr)
        set.pool = std::make_unique<GlobalThreadPool> (makers.logicalCpuCount > 0 ? makers.logicalCpuCount
                                                                                   : GlobalThreadPool::getLogicalCpuCount());

    if (PitchTrackTask::getInstance() == nullptr)
        set.task = std::make_unique<PitchTrackTask> (&PitchTrackThreadJob::make, makers.progressDisplay);

    if (TooltipEditorRegistry::getInstance() == nullptr && makers.editorRegistry != nullptr)
        set.editorRegistry = makers.editorRegistry();

    if (BrightnessManager::getInstance() == nullptr)
        set.brightness = std::make_unique<BrightnessManager>();

    AnalysisResultRegistry::createInstance();
}

void SharedServices::release()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& set = services();
    jassert (set.users > 0);   // every release pairs with one acquire
    // Keeps an unpaired release from driving the count below zero where jassert is compiled out;
    // otherwise only the step from 1 to 0 goes on.
    if (set.users <= 0 || --set.users != 0)
        return;

    // Reset by hand, since the static set outlives the last user and would otherwise keep the
    // services until exit.
    set.pool.reset();
    set.task.reset();
    set.editorRegistry.reset();
    set.brightness.reset();
    AnalysisResultRegistry::deleteInstance();
    TrackSwitcher::get().clear();
    ProjectProperties::clearRegistry();
    GlobalPropertiesFile::deleteInstance();
}

int SharedServices::getNumUsers() noexcept
{
    return services().users;
}

} // namespace harlune
