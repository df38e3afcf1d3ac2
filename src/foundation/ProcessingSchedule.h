#pragma once

#include <cstdint>
#include <vector>

namespace harlune
{

class ProcessingClient;
class ProcessingThread;

/** One registered document in the processing schedule. Owned by the pool; every field is read
    and written under the pool's schedule lock. */
struct ProcessingEntry
{
    ProcessingClient* client = nullptr;
    int64_t dueTime = 0;                   // milliseconds on the pool's monotonic clock
    int64_t lastDelay = 180;               // the delay that the last pass computed
    ProcessingEntry* previous = nullptr;
    ProcessingEntry* next = nullptr;
    ProcessingThread* runner = nullptr;    // the thread serving the entry right now
    bool linked = false;                   // in the schedule (false while served)
    bool removed = false;                  // unregistered while a thread served it
};

/** The processing schedule: registered documents ordered by the time at which each wants to be
    served next, earliest first. A plain intrusive list; the pool guards it with its schedule
    lock, so the class itself takes no lock. */
class ProcessingSchedule
{
public:
    /** Inserts a detached entry before the first element that is due at the same time or later
        (so it goes ahead of elements with an equal due time). */
    void insert (ProcessingEntry& entry) noexcept;

    /** Takes a linked entry out of the list and clears its links. */
    void unlink (ProcessingEntry& entry) noexcept;

    /** Unlinks and returns the head (the earliest due), or nullptr when the list is empty. */
    ProcessingEntry* takeHead() noexcept;

    ProcessingEntry* head() const noexcept  { return first; }
    bool isEmpty() const noexcept           { return first == nullptr; }

    /** The clients in schedule order (for inspection). */
    std::vector<ProcessingClient*> order() const;

private:
    ProcessingEntry* first = nullptr;
    ProcessingEntry* last = nullptr;
};

} // namespace harlune
