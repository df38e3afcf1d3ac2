#pragma once

#include "ui/editor/SharedServices.h"

namespace harlune
{

/** The process-wide objects as the program's users take them: the standalone application object,
    every plug-in processor and every host document controller acquires them when it is made and
    releases them when it goes. The first acquire builds the set (settings file, worker pool,
    pitch-track task, editor registry, brightness manager, analysis-result registry, in that
    order); the release of the last user destroys it (pool, task, editor registry, brightness,
    analysis results, the track switchers, the ProjectProperties registry, then the settings,
    written even when unchanged). SharedServices holds the orders; this is where the users' makers are chosen.

    Threads: message thread only (asserted); the use count takes no lock. */
void acquireSharedObjects();

/** Pairs with one earlier acquireSharedObjects. */
void releaseSharedObjects();

/** Holds one use for its lifetime. */
class ScopedSharedObjects
{
public:
    ScopedSharedObjects() { acquireSharedObjects(); }
    ~ScopedSharedObjects() { releaseSharedObjects(); }

    JUCE_DECLARE_NON_COPYABLE (ScopedSharedObjects)
};

/** Tests only: the makers the next first acquire uses (the logical processor count above all). */
struct SharedObjectsProbe
{
    static SharedServices::Makers& makers();
};

} // namespace harlune
