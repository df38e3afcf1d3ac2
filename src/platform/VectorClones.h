#pragma once

/** Marks a function whose loops the compiler turns into vector code to be compiled twice, for
    the baseline instruction set and for AVX2 (eight float lanes instead of four), the processor
    choosing when the program loads (GCC's function clones). Neither clone is given fused
    multiply-adds, so for loops whose vector form keeps the scalar order of operations (element
    by element work, or sums kept in explicit lanes) both compute exactly the same values; a build
    configured with HARLUNE_BASELINE_VECTORS has the baseline form only, so that its results can
    be compared with those of a processor with AVX2. The ThreadSanitizer build has the baseline
    form only too: the loader calls a clone's resolver before the sanitizer's run-time is set up,
    and an instrumented resolver crashes there. */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(HARLUNE_BASELINE_VECTORS) \
    && ! defined(__SANITIZE_THREAD__)
 #define HARLUNE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define HARLUNE_AVX2_CLONES
#endif
