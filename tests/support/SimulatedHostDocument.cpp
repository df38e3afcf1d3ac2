/*
 * Queues each call under the document thread's lock, wakes that thread, and holds the caller until
 * the call signals that it has finished. An editing cycle is one such call, so nothing else queued
 * can run between its steps. The archive is independent of this: it copies bytes to and from one
 * memory block, which grows on writing and refuses reads past its end.
 */
#include "support/SimulatedHostDocument.h"

#include <cstring>

namespace harlune
{

void SimulatedHostDocument::DocumentThread::run()
{
    threadId = juce::Thread::getCurrentThreadId();
    while (! threadShouldExit())
    {
        std::function<void()> call;
        {
            const juce::ScopedLock sl (lock);
            if (! calls.empty())
            {
                call = std::move (calls.front());
                calls.pop_front();
            }
        }
        // The call runs after the lock is released, so other threads can queue more meanwhile.
        if (call)
            call();
        else
            callsWaiting.wait (50);
    }
}

SimulatedHostDocument::SimulatedHostDocument (SimulatedHost& h, HostDocumentController& c, bool messageThread)
    : host (h), controller (c), asMessageThread (messageThread)
{
    // Set before the thread starts, so every queued call finds the access in place.
    controller.setMusicalContextAccess (&host);
    thread.startThread();
}

SimulatedHostDocument::~SimulatedHostDocument()
{
    thread.signalThreadShouldExit();
    // Cuts short the idle wait of up to 50 ms; the exit flag is already set, so the loop ends.
    thread.callsWaiting.signal();
    thread.stopThread (5000);
}

void SimulatedHostDocument::run (std::function<void (HostDocumentController&)> fn)
{
    jassert (juce::Thread::getCurrentThreadId() != thread.threadId.load());
    juce::WaitableEvent done;
    {
        const juce::ScopedLock sl (thread.lock);
        // Capturing fn and done by reference relies on the caller waiting below until done is
        // signalled.
        thread.calls.push_back ([&]
        {
            if (asMessageThread)
            {
                const juce::MessageManagerLock messageLock;
                fn (controller);
            }
            else
            {
                fn (controller);
            }
            done.signal();
        });
    }
    thread.callsWaiting.signal();

    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
    {
        while (! done.wait (0))
            manager->runDispatchLoopUntil (2);
    }
    else
    {
        done.wait();
    }
}

void SimulatedHostDocument::edit (std::function<void (HostDocumentController&)> fn)
{
    run ([&] (HostDocumentController& c)
    {
        c.beginEditing();
        fn (c);
        c.endEditing();
        c.notifyModelUpdates();
    });
}

std::vector<HostNoteEvent> SimulatedHostDocument::readNoteEvents (HostContentReader* reader)
{
    std::vector<HostNoteEvent> events;
    if (reader == nullptr)
        return events;
    const int32_t count = reader->getEventCount();
    for (int32_t i = 0; i < count; ++i)
    {
        HostNoteEvent event;
        std::memcpy (&event, reader->getEventData (i), sizeof (event));
        events.push_back (event);
    }
    return events;
}

//==================================================================================================
bool MemoryArchive::writeBytesToArchive (int64_t position, const void* data, int64_t size)
{
    if (position < 0 || size < 0)
        return false;
    const auto end = (size_t) (position + size);
    // Grows only, and zeroes any gap: 4 bytes written at position 8 of an empty archive leave 12,
    // the first 8 zero.
    if (end > bytes.getSize())
        bytes.setSize (end, true);
    std::memcpy (static_cast<char*> (bytes.getData()) + position, data, (size_t) size);
    return true;
}

bool MemoryArchive::readBytesFromArchive (int64_t position, void* data, int64_t size)
{
    // Refused reads count too.
    ++readCount;
    if (position < 0 || size < 0 || (size_t) (position + size) > bytes.getSize())
        return false;
    // A read may end exactly at the limit: with failReadsFrom 10, 4 bytes at 6 pass and 4 at 7
    // fail.
    if (failReadsFrom >= 0 && position + size > failReadsFrom)
        return false;
    std::memcpy (data, static_cast<const char*> (bytes.getData()) + position, (size_t) size);
    return true;
}

} // namespace harlune
