#include "platform/Clock.h"

#include <juce_core/juce_core.h>

namespace harlune
{

namespace
{
    class SystemClock final : public Clock
    {
    public:
        double preciseMs() const noexcept override { return anchor + juce::Time::getMillisecondCounterHiRes(); }

    private:
        const double anchor = (double) juce::Time::currentTimeMillis() - juce::Time::getMillisecondCounterHiRes();
    };

    // Made when the program loads, so that no first reading (on the audio thread, say) makes it.
    const SystemClock systemClock;
}

const Clock& Clock::system() noexcept
{
    return systemClock;
}

} // namespace harlune
