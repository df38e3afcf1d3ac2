#pragma once

#include <atomic>
#include <cstdint>

namespace harlune
{

/** A document that the processing threads of the global pool keep supplied with rendered audio
    (the editor of one document implements it).

    Threads: `setPlaying` is called by the message thread (playback start and stop) and by the
    render step itself; `isPlaying` by the processing threads before every pass. The flag is
    atomic, so neither side needs a lock. `scheduleRendering` is called by one processing thread at
    a time, never while the pool's schedule lock is held.
*/
class ProcessingClient
{
public:
    virtual ~ProcessingClient() = default;

    bool isPlaying() const noexcept                 { return playing.load (std::memory_order_acquire); }
    void setPlaying (bool shouldPlay) noexcept      { playing.store (shouldPlay, std::memory_order_release); }

    /** The document's render step: renders what is due and answers how many milliseconds the
        document can wait before it must be served again (0 .. 1000; 0 = at once).

        It must return, and it must not wait for the message thread unless that wait gives up
        when the calling thread is asked to exit (juce::MessageManagerLock constructed with
        juce::Thread::getCurrentThread()): unregistering a document from the message thread asks
        the thread serving it to exit and waits for it.
    */
    virtual int64_t scheduleRendering() = 0;

private:
    std::atomic<bool> playing { false };
};

} // namespace harlune
