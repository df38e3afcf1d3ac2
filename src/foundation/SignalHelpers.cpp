/*
 * Builds windows and filter kernels, applies a kernel to a signal, fades audio and formats a time
 * as text. The functions share no state: applyHannFade takes its curve from makeHannWindow, and a
 * kernel from makeLowPassKernel can be handed to convolveSignal.
 */
#include "foundation/SignalHelpers.h"

#include <cmath>
#include <limits>

namespace harlune
{

namespace
{
    constexpr float twoPi = 6.28318548f;
    constexpr double piDouble = 3.141592653589793;
}

std::vector<float> makeHannWindow (int n, bool symmetric)
{
    std::vector<float> window;
    if (n <= 0)
        return window;

    // Dividing by n - 1 brings both ends to 0 (n = 5 gives 0, 0.5, 1, 0.5, 0); dividing by n
    // leaves out the closing zero, so repeated windows join evenly (n = 4 gives 0, 0.5, 1, 0.5).
    const float denominator = (float) ((symmetric && n >= 2) ? n - 1 : n);
    window.reserve ((size_t) n);
    float index = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        window.push_back ((1.0f - std::cos (index * twoPi / denominator)) * 0.5f);
        index += 1.0f;
    }
    return window;
}

std::vector<float> makeLowPassKernel (int n, float cutoff)
{
    std::vector<float> taps;
    if (n <= 0)
        return taps;

    taps.resize ((size_t) n);
    const float span = (float) (n - 1);
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float hamming = 0.54f - 0.46f * std::cos ((float) i * twoPi / span);
        const float x = ((float) i - span * 0.5f) * cutoff;

        // The limit of sin(a) / a at the centre, where the division would be 0 / 0. An odd n has a
        // tap exactly there, such as i = 2 for n = 5.
        float term = 1.0f;
        if (x != 0.0f)
        {
            const double a = (double) x * piDouble;
            term = (float) ((double) std::sin ((float) a) / a);
        }

        taps[(size_t) i] = term * cutoff * hamming;
        total += taps[(size_t) i];
    }

    // Taps that sum to 1 keep the level of a constant signal.
    for (auto& t : taps)
        t /= total;
    return taps;
}

std::vector<float> convolveSignal (const std::vector<float>& signal, const std::vector<float>& kernel, bool zeroPadding)
{
    const size_t n = signal.size();
    const size_t taps = kernel.size();
    if (n <= taps)
        return signal;

    const size_t half = taps / 2;
    std::vector<float> padded (n + 2 * half, 0.0f);
    std::copy (signal.begin(), signal.end(), padded.begin() + (std::ptrdiff_t) half);
    if (! zeroPadding)
    {
        // Mirrors with the edge sample repeated: for half = 2 the front becomes signal[1],
        // signal[0].
        for (size_t k = 0; k < half; ++k)
        {
            padded[k] = signal[half - 1 - k];
            padded[half + n + k] = signal[n - 1 - k];
        }
    }

    const size_t outputSize = padded.size() - taps;
    std::vector<float> out (outputSize);
    for (size_t i = 0; i < outputSize; ++i)
    {
        float total = 0.0f;
        // The kernel is not reversed, which makes no difference to a symmetric one.
        for (size_t j = 0; j < taps; ++j)
            total += padded[i + j] * kernel[j];
        out[i] = total;
    }
    return out;
}

void applyHannFade (juce::AudioBuffer<float>& buffer, int startSample, int length, bool fadeIn, int numChannels)
{
    jassert (numChannels >= 1);
    const auto window = makeHannWindow (2 * std::max (length, 0), false);
    // The window's first half rises from 0 and its second falls from 1. For length 4 the fade-in
    // is 0, 0.146, 0.5, 0.854 and the fade-out 1, 0.854, 0.5, 0.146, so an overlapping pair sums
    // to 1.
    const int offset = fadeIn ? 0 : length;

    // A range reaching outside the buffer is a caller's mistake: fade only the part inside.
    jassert (length <= 0 || (startSample >= 0 && startSample + length <= buffer.getNumSamples()));
    const int from = juce::jlimit (0, buffer.getNumSamples(), startSample);
    const int to = juce::jlimit (0, buffer.getNumSamples(), startSample + std::max (length, 0));

    for (int c = 0; c < std::min (numChannels, buffer.getNumChannels()); ++c)
    {
        auto* samples = buffer.getWritePointer (c); // marks the buffer not clear
        // Counting from startSample keeps a clipped fade in place on its curve.
        for (int s = from; s < to; ++s)
            samples[s] *= window[(size_t) (offset + s - startSample)];
    }
}

juce::String formatMinutesSeconds (float seconds)
{
    const float whole = std::floor (seconds);
    int s = 0;
    // As a float the int maximum becomes 2^31, so >= also catches the first value that would
    // overflow. NaN fails both comparisons and leaves s at 0.
    if (whole >= (float) std::numeric_limits<int>::max())
        s = std::numeric_limits<int>::max();
    else if (whole <= (float) std::numeric_limits<int>::min())
        s = std::numeric_limits<int>::min();
    else if (! std::isnan (whole))
        s = (int) whole;

    return juce::String::formatted ("%02i:%02i", s / 60, s % 60);
}

} // namespace harlune
