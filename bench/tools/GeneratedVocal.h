#pragma once

// A generated sung phrase for the measuring tools and the benchmark: six notes of vowel
// harmonics with light vibrato and short pauses, and a reader that serves it from memory.

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace harlune::tools
{

constexpr double twoPi = 6.283185307179586476925286766559;

/** A mono audio-format reader over samples in memory. */
class MemoryReader final : public juce::AudioFormatReader
{
public:
    MemoryReader (std::vector<float> samples, double rate) : juce::AudioFormatReader (nullptr, "Memory"), data (std::move (samples))
    {
        sampleRate = rate;
        numChannels = 1;
        lengthInSamples = (juce::int64) data.size();
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        for (int c = 0; c < numDest; ++c)
            if (auto* d = reinterpret_cast<float*> (dest[c]))
                for (int i = 0; i < count; ++i)
                    d[offset + i] = start + i < lengthInSamples ? data[(size_t) (start + i)] : 0.0f;
        return true;
    }

    std::vector<float> data;
};

inline double vowelEnvelope (double hz)
{
    struct Formant { double centre, bandwidth, gain; };
    static constexpr Formant formants[] = { { 730.0, 90.0, 1.0 }, { 1090.0, 110.0, 0.6 }, { 2440.0, 170.0, 0.25 } };
    double value = 0.02;
    for (const auto& f : formants)
    {
        const double x = (hz - f.centre) / f.bandwidth;
        value += f.gain / (1.0 + x * x);
    }
    return value / (1.0 + hz / 3000.0);
}

struct Phrase
{
    std::vector<float> samples;
    std::vector<std::pair<double, double>> notes; // start, end in seconds
    std::vector<double> hz;
};

/** Six notes of 0.6 s with 0.15 s pauses, each with 20 ms attack and release and a 5 Hz vibrato
    of 15 cents. */
inline Phrase makePhrase (double rate)
{
    static constexpr double midi[] = { 57, 60, 62, 64, 62, 59 };
    Phrase p;
    const double noteLength = 0.6, pause = 0.15;
    const int total = (int) (rate * (0.3 + 6 * (noteLength + pause)));
    p.samples.assign ((size_t) total, 0.0f);
    std::mt19937 random (5);
    std::uniform_real_distribution<double> phaseDist (0.0, twoPi);
    double t0 = 0.3;
    for (double m : midi)
    {
        const double f0 = 440.0 * std::pow (2.0, (m - 69.0) / 12.0);
        std::vector<double> phases (80);
        for (auto& ph : phases)
            ph = phaseDist (random);
        double phase = 0.0;
        const int first = (int) (t0 * rate), count = (int) (noteLength * rate);
        for (int n = 0; n < count; ++n)
        {
            const double t = n / rate;
            const double f = f0 * std::pow (2.0, 15.0 / 1200.0 * std::sin (twoPi * 5.0 * t));
            const double env = std::min ({ 1.0, t / 0.02, (noteLength - t) / 0.02 });
            double v = 0.0;
            for (int k = 1; k < 80 && k * f0 < 0.45 * rate && k * f0 < 8000.0; ++k)
                v += vowelEnvelope (k * f0) * std::cos (k * phase + phases[(size_t) k]);
            p.samples[(size_t) (first + n)] = (float) (0.35 * env * v);
            phase += twoPi * f / rate;
        }
        p.notes.emplace_back (t0, t0 + noteLength);
        p.hz.push_back (f0);
        t0 += noteLength + pause;
    }
    return p;
}

} // namespace harlune::tools
