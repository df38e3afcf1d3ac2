#pragma once

// The global operator new and delete of a test program replaced by forms that count what a thread
// allocates while its flag is set (support/AllocationCounting.h). Include this in exactly one
// source of the program: it defines the operators, which a program may have only once.

#include "support/AllocationCounting.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace harlune::test
{
    thread_local bool countingAllocations = false;
    std::atomic<int> allocationCount { 0 };

    CountedAllocations::CountedAllocations() { allocationCount = 0; countingAllocations = true; }
    CountedAllocations::~CountedAllocations() { countingAllocations = false; }
    int CountedAllocations::count() const { return allocationCount.load(); }

    namespace
    {
        void* countedAllocation (std::size_t n)
        {
            if (countingAllocations)
                allocationCount.fetch_add (1);
            if (void* p = std::malloc (n == 0 ? 1 : n))
                return p;
            throw std::bad_alloc();
        }
    }
}

// Every form is replaced, so that no allocation of one family is freed by another. Each delete
// frees what malloc gave: GCC cannot see that through the replaced operators once the sanitizer
// builds inline them, and warns of a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t n) { return harlune::test::countedAllocation (n); }
void* operator new[] (std::size_t n) { return harlune::test::countedAllocation (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    try { return harlune::test::countedAllocation (n); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    try { return harlune::test::countedAllocation (n); } catch (...) { return nullptr; }
}
void* operator new (std::size_t n, std::align_val_t a)
{
    if (harlune::test::countingAllocations)
        harlune::test::allocationCount.fetch_add (1);
    const auto alignment = std::max ((std::size_t) a, sizeof (void*));
    if (void* p = std::aligned_alloc (alignment, (n + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t n, std::align_val_t a) { return operator new (n, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
