#pragma once

#include "platform/HostArchive.h"
#include "platform/HostDocumentController.h"
#include "support/SimulatedHost.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <vector>

namespace harlune
{

// Drives one document controller the way a host does: every call on the host's own document
// thread, one at a time, edits inside editing cycles followed by a model update. With
// asMessageThread set each call runs under the message manager's lock, as in the hosts whose
// document thread is the message thread; a caller on the message thread keeps serving messages
// while it waits, so that the lock can be had.
//
// The host's musical-context access is the simulated host's. Content the plug-in delivers is read
// as a host reads it: the event count, then each event's bytes.
//
// Threads: run and edit may be called from any thread but the document thread; they return when
// the call has run there.
class SimulatedHostDocument
{
public:
    SimulatedHostDocument (SimulatedHost& host, HostDocumentController& controller, bool asMessageThread = false);
    ~SimulatedHostDocument();

    SimulatedHost& getHost() noexcept { return host; }
    HostDocumentController& getController() noexcept { return controller; }

    /** Runs fn on the document thread and waits for it. */
    void run (std::function<void (HostDocumentController&)> fn);

    /** One editing cycle: begin, fn, end, then the host's model update. */
    void edit (std::function<void (HostDocumentController&)> fn);

    /** Every event of a note content reader, copied byte for byte; none for a null reader. */
    static std::vector<HostNoteEvent> readNoteEvents (HostContentReader* reader);

    /** The document thread's id (valid once the first call has run). */
    juce::Thread::ThreadID getDocumentThreadId() const noexcept { return thread.threadId; }

private:
    struct DocumentThread : juce::Thread
    {
        DocumentThread() : juce::Thread ("simulated host document") {}
        void run() override;

        juce::CriticalSection lock;
        std::deque<std::function<void()>> calls;
        juce::WaitableEvent callsWaiting;
        std::atomic<juce::Thread::ThreadID> threadId { nullptr };
    };

    SimulatedHost& host;
    HostDocumentController& controller;
    const bool asMessageThread;
    DocumentThread thread;
};

// An archive kept in memory, as a host keeps one in its project: what the writer took is what the
// reader gives. Records the progress it was told; can fail every read from a position on.
//
// Threads: one store or restore at a time, on the document thread; the test reads it after.
class MemoryArchive final : public HostArchiveWriter,
                            public HostArchiveReader
{
public:
    MemoryArchive() = default;
    explicit MemoryArchive (juce::MemoryBlock initialBytes) : bytes (std::move (initialBytes)) {}

    juce::MemoryBlock bytes;
    std::vector<float> archivingProgress, unarchivingProgress;
    int64_t failReadsFrom = -1;  // -1: reads never fail
    int readCount = 0;

    bool writeBytesToArchive (int64_t position, const void* data, int64_t size) override;
    void notifyDocumentArchivingProgress (float value) override { archivingProgress.push_back (value); }

    int64_t getArchiveSize() override { return (int64_t) bytes.getSize(); }
    bool readBytesFromArchive (int64_t position, void* data, int64_t size) override;
    void notifyDocumentUnarchivingProgress (float value) override { unarchivingProgress.push_back (value); }
};

} // namespace harlune
