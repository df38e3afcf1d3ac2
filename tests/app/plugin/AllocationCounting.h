#pragma once

namespace harlune::test
{

/** Counts the allocations that the calling thread makes while it lives (this test program's
    operator new counts them; PluginProcessorAudioTest.cpp). */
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
