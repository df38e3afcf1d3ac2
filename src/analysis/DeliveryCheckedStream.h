#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace harlune
{

// An input stream over the first `limit` bytes of another stream that notices when the bytes
// run out:
// - a shortfall: once armed, a read that gets fewer bytes than lie between its position and the
//   limit, so the stream no longer holds what it held when the file was opened (it shrank, or
//   its disk or network folder went away). Sticky: a reader over the stream fails from then on.
// - starvation: a decoder asked for bytes at or past the limit (a read there, or an exhaustion
//   check that said yes), so whatever it delivers next is not from the file. Counted, and reset
//   by the caller.
//
// Threads: one thread at a time, like the reader that owns it.
class DeliveryCheckedStream final : public juce::InputStream
{
public:
    DeliveryCheckedStream (std::unique_ptr<juce::InputStream> source, juce::int64 limit);

    void arm() noexcept { armed = true; }
    bool hasShortfall() const noexcept { return shortfall; }

    int getStarvationCount() const noexcept { return starvations; }
    void resetStarvation() noexcept { starvations = 0; }

    juce::int64 getTotalLength() override { return limit; }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    const juce::int64 limit;
    juce::int64 position = 0;
    bool armed = false, shortfall = false;
    int starvations = 0;

    JUCE_DECLARE_NON_COPYABLE (DeliveryCheckedStream)
};

} // namespace harlune
