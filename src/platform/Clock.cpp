#include "platform/Clock.h"

#include <juce_core/juce_core.h>

namespace harlune
{

namespace
{
    class SystemClock final : public Clock
    {
    public:
        int64_t nowMs() const noexcept override { return (int64_t) juce::Time::currentTimeMillis(); }
    };
}

const Clock& Clock::system() noexcept
{
    static const SystemClock clock;
    return clock;
}

} // namespace harlune
