/*
 * Turns an audio file into a smoothed level curve on a pool thread and delivers it to the message
 * thread. The job passes its own exit flag to measure() as the stop test. The recent peaks are
 * carried from block to block, so block edges leave no trace in the curve.
 */
#include "session/BackgroundLevels.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace harlune
{

BackgroundLevels BackgroundLevels::measure (juce::AudioFormatReader& reader, const std::function<bool()>& stop)
{
    BackgroundLevels levels;
    levels.sampleRate = reader.sampleRate;
    // Channels past the second are ignored.
    const int channels = std::max (1, std::min ((int) reader.numChannels, 2));
    constexpr int hopsPerBlock = 64;
    // A block is 64 whole hops, 16384 samples, so no hop straddles two blocks and only the file's
    // last can be short.
    juce::AudioBuffer<float> block (channels, hopSamples * hopsPerBlock);
    std::deque<float> peaks;

    for (juce::int64 start = 0; start < reader.lengthInSamples; start += block.getNumSamples())
    {
        if (stop && stop())
            return {};
        const int n = (int) std::min<juce::int64> (block.getNumSamples(), reader.lengthInSamples - start);
        if (! reader.read (&block, 0, n, start, true, channels > 1))
            return {};
        for (int hop = 0; hop * hopSamples < n; ++hop)
        {
            float peak = 0.0f;
            for (int i = hop * hopSamples; i < std::min (n, (hop + 1) * hopSamples); ++i)
            {
                const float v = channels > 1 ? (block.getSample (0, i) + block.getSample (1, i)) * 0.5f
                                             : block.getSample (0, i);
                peak = std::max (peak, std::abs (v));
            }
            // The first hop's peak stands for the four before it, so that the curve starts at once.
            if (levels.values.empty() && peaks.empty())
                peaks.insert (peaks.end(), 4, peak);
            peaks.push_back (peak);
            if (peaks.size() > 10)
                peaks.pop_front();
            float sum = 0.0f;
            for (const auto p : peaks)
                sum += p;
            // With peaks 0.5 and then 0.2, the first value is 0.5 and the second (5 * 0.5 + 0.2) /
            // 6 = 0.45; from the sixth hop on the mean covers ten peaks.
            levels.values.push_back (sum / (float) peaks.size());
        }
    }
    return levels;
}

BackgroundLevelJob::BackgroundLevelJob (std::unique_ptr<juce::AudioFormatReader> r, std::function<void (BackgroundLevels)> d)
    : reader (std::move (r)), done (std::move (d))
{
}

juce::ThreadPoolJob::JobStatus BackgroundLevelJob::runJob()
{
    if (reader == nullptr)
        return jobHasFinished;
    auto levels = BackgroundLevels::measure (*reader, [this] { return shouldExit(); });
    // Keeps a stopped job from posting its empty curve; a failed read does post one.
    if (shouldExit())
        return jobHasFinished;
    // The message holds its own copy of the callback and the moved curve, so it does not depend on
    // the job still existing.
    juce::MessageManager::callAsync ([d = done, l = std::move (levels)]() mutable { d (std::move (l)); });
    return jobHasFinished;
}

} // namespace harlune
