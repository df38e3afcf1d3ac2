#pragma once

#include <atomic>

namespace harlune::test
{

/** What the counting operator new of a test program counts (support/AllocationCountingOperators.h,
    which one source of the program includes): the allocations of a thread while its flag is set. */
extern thread_local bool countingAllocations;
extern std::atomic<int> allocationCount;

/** Counts the allocations that the calling thread makes while it lives, from zero. */
class CountedAllocations
{
public:
    CountedAllocations();
    ~CountedAllocations();
    int count() const;

    CountedAllocations (const CountedAllocations&) = delete;
    CountedAllocations& operator= (const CountedAllocations&) = delete;
};

} // namespace harlune::test
