#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace harlune
{

/** Allocates on 64-byte boundaries: arrays that the FFT layer transforms where they lie (see
    FftSetup::isAligned) and that vector code reads in whole cache lines. */
template <typename T>
struct FftAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    FftAllocator() noexcept = default;
    template <typename U>
    FftAllocator (const FftAllocator<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const FftAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!= (const FftAllocator<U>&) const noexcept { return false; }
};

/** A float array that the FFT layer's real transforms use without a copy. */
using FftBuffer = std::vector<float, FftAllocator<float>>;

} // namespace harlune
