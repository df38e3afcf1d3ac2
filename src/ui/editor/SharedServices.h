#pragma once

#include "analysis/AnalysisProgress.h"
#include "ui/widgets/ToolTip.h"

#include <functional>
#include <memory>

namespace harlune
{

/** The program's process-wide services, the one place that creates and destroys them. Each of
    them is reached elsewhere through its own getInstance(); this owner decides when they exist.
    The standalone application object, every plug-in processor and every host document
    controller is a user: it acquires the set when it is made and releases it when it goes. The
    first acquire builds the set, the release of the last user destroys it.

    Start-up, in this order (each one only when it does not exist yet):
      1. GlobalPropertiesFile: the settings file, read from the user's configuration folder;
      2. GlobalThreadPool: the workers, started here (the only threads the set starts);
      3. PitchTrackTask: no jobs, an empty cache, its timer stopped;
      4. the editor registry, which is also the tooltip window's TooltipEditorRegistry;
      5. BrightnessManager: brightness 1.0;
      6. AnalysisResultRegistry: empty.
    Shut-down, in this order (not the reverse: the pool goes first, so that no job runs while
    the rest goes, and the settings file last, so that everything before it may still write):
      1. the pool; 2. the task; 3. the editor registry; 4. the brightness manager;
      5. the analysis-result registry with its records; 6. the track switchers, emptied;
      7. the ProjectProperties registry, emptied; 8. the settings file, written at once and then
      destroyed.
    The time-map registry is no part of the set: it is built when the program is loaded and
    lives until exit, because the audio thread reads it without a lock and must never find it
    missing (TimeMapRegistry.h).

    Threads: message thread only; the use count takes no lock. */
class SharedServices
{
public:
    /** What the users hand in of the layers above this one. */
    struct Makers
    {
        /** The progress display of each editor that registers with the pitch-track task. */
        ProgressDisplayFactory progressDisplay;
        /** The editor registry; none leaves the tooltip window without a registry. */
        std::function<std::unique_ptr<TooltipEditorRegistry>()> editorRegistry;
        /** The logical processor count the pool is built for; 0 for the system's. */
        int logicalCpuCount = 0;
    };

    /** One more user; the first builds the set in the start-up order. */
    static void acquire (const Makers& makers);

    /** One user fewer; when none is left, destroys the set in the shut-down order. */
    static void release();

    static int getNumUsers() noexcept;

    /** Acquires the set for the lifetime of the object. */
    class ScopedUse
    {
    public:
        explicit ScopedUse (const Makers& makers) { acquire (makers); }
        ~ScopedUse() { release(); }

        JUCE_DECLARE_NON_COPYABLE (ScopedUse)
    };
};

} // namespace harlune
