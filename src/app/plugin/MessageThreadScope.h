#pragma once

#include <juce_events/juce_events.h>

namespace harlune
{

/** Runs fn as the message thread: at once on it (or while this thread holds the message manager's
    lock), else under the message manager's lock. The framework's VST3 wrapper on Linux serves its
    messages from a thread of its own until the host attaches its run loop to the editor's view,
    and meanwhile calls the processor's constructor and createEditor on the host's thread; the
    lock keeps that thread and the wrapper's apart. Returns false when the lock could not be had
    (the message loop is shutting down). */
template <typename Fn>
bool runAsMessageThread (Fn&& fn)
{
    if (juce::MessageManager::existsAndIsCurrentThread() || juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        fn();
        return true;
    }
    const juce::MessageManagerLock lock;
    if (! lock.lockWasGained())
        return false;
    fn();
    return true;
}

/** Whether this thread may act as the message thread now. */
inline bool actsAsMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread() || juce::MessageManager::existsAndIsLockedByCurrentThread();
}

} // namespace harlune
