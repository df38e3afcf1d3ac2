// Feeds arbitrary bytes to the reader of a second start's message, as any local process of our
// user may send them to the running program: no input may crash, leak or allocate beyond its
// bound. A message that reads writes back to bytes that read again to the same texts, and its
// command line resolves.

#include <juce_core/juce_core.h>

#include "platform/InstanceMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto message = harlune::readInstanceMessage (data, size);
    if (! message)
        return 0;

    const auto bytes = harlune::writeInstanceMessage (*message);
    const auto again = harlune::readInstanceMessage (bytes.getData(), bytes.getSize());
    if (! again || again->workingDirectory != message->workingDirectory || again->commandLine != message->commandLine)
        std::abort();

    const auto resolved = harlune::resolveCommandLine (*message);
    if (resolved.isEmpty() != message->commandLine.isEmpty())
        std::abort();
    return 0;
}
