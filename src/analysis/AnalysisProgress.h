#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace harlune
{

class AnalysisEditor;

/** One editor's combined analysis progress as the pitch-track task keeps it between ticks. */
struct AnalysisProgress
{
    bool running = false;           // one of the editor's analyses is unfinished
    double value = 0.0;             // what a bar shows: 0..1, or -1 for indeterminate
    int64_t finishedWeight = 0;     // weights of the editor's jobs seen finished in this run
};

/** Where the pitch-track task publishes one editor's progress: at every tick at which the editor
    has an unfinished analysis, and once with hideProgress when it has none left, before the
    editor takes in its results. The views layer's overlay shows it over the editor.

    Threads: message thread (the task's timer, with the task's job lock held). */
class AnalysisProgressDisplay
{
public:
    virtual ~AnalysisProgressDisplay() = default;

    /** The editor's analyses run; value as in AnalysisProgress. */
    virtual void showProgress (double value) = 0;

    /** The editor's analyses are done (or it has none); called at every such tick. */
    virtual void hideProgress() = 0;
};

/** Makes the display of an editor as it registers with the task; may give none. */
using ProgressDisplayFactory = std::function<std::unique_ptr<AnalysisProgressDisplay> (AnalysisEditor&)>;

} // namespace harlune
