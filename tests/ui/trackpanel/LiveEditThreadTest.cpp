// Live edits while a render thread reads the document: the panel holds the document lock around
// every live call, as the render step holds it for its whole run. Meant for the ThreadSanitizer
// build, where an unlocked write shows as a data race.

#include "GestureTestSupport.h"

#include <atomic>
#include <thread>

namespace harlune
{
namespace
{

/** Reads, under the document lock, the per-frame data that a render hop reads. */
struct RenderReader
{
    RenderReader (juce::CriticalSection& l, TrackAnalysis& s) : lock (l), source (s) {}

    void start()
    {
        thread = std::thread ([this] {
            while (! stop.load())
            {
                const juce::ScopedLock held (lock);
                double sum = 0.0;
                for (int f = 0; f < source.getFrameCount(); ++f)
                    sum += (double) source.pitch[(size_t) f] + (double) source.amplitude[(size_t) f]
                         + (double) source.formantShift[(size_t) f] + (double) source.muteGain[(size_t) f]
                         + (double) source.frameTimes[(size_t) f] + (double) source.frameLengths[(size_t) f]
                         + (source.isFrameActive (f) ? 1.0 : 0.0);
                for (const auto& t : source.transitions)
                    sum += (double) t.fadeInStart;
                total += sum;
                ++hops;
            }
        });
    }

    void finish()
    {
        stop = true;
        thread.join();
    }

    juce::CriticalSection& lock;
    TrackAnalysis& source;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<int> hops { 0 };
    double total = 0.0;
};

TEST (LiveEditThreads, HandleAndTimingDragsWhileTheRenderStepRuns)
{
    test::GestureFixture f;
    RenderReader reader (f.editor.documentLock, f.source());
    reader.start();

    for (const int handle : { 6, 3, 5, 0 })
    {
        const auto at = f.pressHandle (2, handle);
        for (int step = 1; step <= 20; ++step)
            f.mouse.drag (at.x, at.y - (float) step);
        f.mouse.release (at.x, at.y - 20.0f);
    }

    f.p().editMode = TrackPanel::timingMode;   // as a mode change does, the hover starts afresh
    f.p().hoveredHandle = -1;
    const float x = f.p().drawEndTimes[3] * f.p().pixelsPerSecond, y = (float) -f.p().getY() + 10.0f;
    f.mouse.move (x, y);
    f.mouse.press (x, y);
    for (int step = 1; step <= 20; ++step)
        f.mouse.drag (x + (float) step, y);
    f.mouse.release (x + 20.0f, y);

    // Let the reader run at least once after the last edit.
    const int seen = reader.hops.load();
    while (reader.hops.load() < seen + 2)
        std::this_thread::yield();
    reader.finish();

    EXPECT_EQ (f.arrangement.getNumUndoSteps(), 5);
    EXPECT_GT (reader.hops.load(), 0);
}

} // namespace
} // namespace harlune
