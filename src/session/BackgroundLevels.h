#pragma once

#include "foundation/GlobalThreadPool.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace harlune
{

/** The level curve of a background track, which the track panel draws behind the notes: one value
    per hop of 256 samples at the file's own rate, the first at the start of the timeline. Like a
    transfer recording's curve it is the peak of the channels' mean in each hop, smoothed as the
    mean of the last ten hops' peaks. */
struct BackgroundLevels
{
    static constexpr int hopSamples = 256;

    std::vector<float> values;
    double sampleRate = 0.0;

    /** The curve of everything the reader holds; an empty one when a read fails or stop says so
        between two blocks. Any thread. */
    static BackgroundLevels measure (juce::AudioFormatReader& reader, const std::function<bool()>& stop = {});
};

/** Measures a background file's curve on a worker of the global pool and posts it to the message
    thread.

    Threads: made on the message thread; runJob on a pool worker; `done` runs on the message thread,
    and not at all when the pool asks the job to exit first. */
class BackgroundLevelJob final : public GlobalThreadPoolJob
{
public:
    BackgroundLevelJob (std::unique_ptr<juce::AudioFormatReader> reader, std::function<void (BackgroundLevels)> done);

    JobStatus runJob() override;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::function<void (BackgroundLevels)> done;
};

} // namespace harlune
