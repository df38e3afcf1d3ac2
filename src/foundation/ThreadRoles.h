#pragma once

#include <juce_events/juce_events.h>

/** Run-time checks of the thread roles that docs/threads.md names. */
namespace harlune
{

/** True on the message thread, on a thread that holds the message manager's lock, and whenever
    no message manager exists (a tool or a test that does not bring the framework up: the calling
    thread then plays the message thread). */
inline bool isMessageThread() noexcept
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager();
}

} // namespace harlune

/** At the top of every operation of a message-thread-only class (the process-wide registries). */
#define HARLUNE_ASSERT_MESSAGE_THREAD jassert (::harlune::isMessageThread())
