#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Window tables, smoothing kernels, convolution and fades shared by the analysis, the
    document model and the renderers. Single precision throughout; pi is the float 3.14159274.
    Pure functions on caller-owned data: any thread. */
namespace harlune
{

/** n values of (1 - cos (i * 2 pi / D)) / 2, with D = n - 1 when symmetric and n >= 2, else
    D = n (periodic: w[0] = 0 and the peak 1 at n / 2). Empty for n <= 0. */
std::vector<float> makeHannWindow (int n, bool symmetric);

/** A Hamming-windowed sinc low-pass of n taps with unit sum; cutoff is a fraction of the
    Nyquist frequency. Empty for n <= 0; needs n >= 2 (one tap is not a number). */
std::vector<float> makeLowPassKernel (int n, float cutoff);

/** Correlates the signal with the kernel over a signal padded by kernel size / 2 at both ends,
    with zeros or with the mirrored edge samples (signal[h-1] .. signal[0] in front,
    signal[N-1] .. signal[N-h] behind). The result has N values for an even kernel (centred half
    a sample early) and N - 1 for an odd one; a signal not longer than the kernel is returned
    unchanged. */
std::vector<float> convolveSignal (const std::vector<float>& signal, const std::vector<float>& kernel, bool zeroPadding);

/** Multiplies samples [startSample, startSample + length) of the first numChannels channels
    by the rising (fadeIn) or falling half of a periodic Hann window of 2 * length. Marks each
    touched channel not clear, even when length <= 0. */
void applyHannFade (juce::AudioBuffer<float>& buffer, int startSample, int length, bool fadeIn, int numChannels);

/** "mm:ss" from whole seconds (floor); minutes are not wrapped into hours (3600 s is "60:00"). */
juce::String formatMinutesSeconds (float seconds);

} // namespace harlune
