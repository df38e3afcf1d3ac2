/*
 * Keeps a doubly linked list sorted by due time, with the links inside the entries, so inserting
 * and removing allocate nothing. An entry's dueTime may change only while it is detached, for
 * instance between takeHead and the next insert, because the search in insert relies on the order.
 */
#include "foundation/ProcessingSchedule.h"

namespace harlune
{

void ProcessingSchedule::insert (ProcessingEntry& entry) noexcept
{
    entry.previous = nullptr;
    entry.next = nullptr;
    entry.linked = true;

    auto* before = first;
    // With 100, 200, 200 listed, a new 200 stops at the first 200.
    while (before != nullptr && before->dueTime < entry.dueTime)
        before = before->next;

    if (before == nullptr)
    {
        entry.previous = last;
        if (last != nullptr)
            last->next = &entry;
        else
            first = &entry;
        last = &entry;
        return;
    }

    entry.next = before;
    entry.previous = before->previous;
    if (before->previous != nullptr)
        before->previous->next = &entry;
    else
        first = &entry;
    before->previous = &entry;
}

void ProcessingSchedule::unlink (ProcessingEntry& entry) noexcept
{
    // Without this check a detached entry, whose links are null, would pass for the sole element
    // and empty the list.
    if (! entry.linked)
        return;

    if (entry.previous != nullptr)
        entry.previous->next = entry.next;
    else
        first = entry.next;

    if (entry.next != nullptr)
        entry.next->previous = entry.previous;
    else
        last = entry.previous;

    entry.previous = nullptr;
    entry.next = nullptr;
    entry.linked = false;
}

ProcessingEntry* ProcessingSchedule::takeHead() noexcept
{
    auto* entry = first;
    if (entry != nullptr)
        unlink (*entry);
    return entry;
}

std::vector<ProcessingClient*> ProcessingSchedule::order() const
{
    std::vector<ProcessingClient*> clients;
    for (auto* e = first; e != nullptr; e = e->next)
        clients.push_back (e->client);
    return clients;
}

} // namespace harlune
