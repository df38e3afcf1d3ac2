#pragma once

// Synthetic test audio for the pitch tracker: a sung line of harmonic tones with vibrato.

#include <cmath>
#include <random>
#include <vector>

namespace harlune::test
{

struct SungNote
{
    double frequency;            // Hz
    double start;                // s
    double length;               // s
    double vibratoCents = 25.0;  // either way
    double vibratoRate = 5.5;    // Hz

    /** The sung frequency at time t into the note. */
    double frequencyAt (double t) const
    {
        return frequency * std::pow (2.0, vibratoCents * std::sin (2.0 * M_PI * vibratoRate * t) / 1200.0);
    }
};

// Harmonic tones (12 partials falling 1/h, with a short fade in and out), each with its vibrato
// (5.5 Hz, +-25 cents unless the note says otherwise), a little breath noise from a fixed seed.
// Between the notes: near silence.
inline std::vector<float> sungLine (const std::vector<SungNote>& notes, double rate, double totalLength, unsigned seed = 7)
{
    const auto length = (size_t) std::llround (totalLength * rate);
    std::vector<float> x (length, 0.0f);
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.0005f);
    for (auto& v : x)
        v = noise (random);

    for (const auto& note : notes)
    {
        const auto first = (size_t) std::llround (note.start * rate);
        const auto count = (size_t) std::llround (note.length * rate);
        double phase = 0.0;
        for (size_t i = 0; i < count && first + i < length; ++i)
        {
            const double t = (double) i / rate;
            const double f = note.frequencyAt (t);
            phase += 2.0 * M_PI * f / rate;
            double v = 0.0;
            for (int h = 1; h <= 12 && h * f < rate / 2; ++h)
                v += std::sin (h * phase) / h;
            const double fade = std::min ({ 1.0, t / 0.02, (note.length - t) / 0.02 });
            x[first + i] += (float) (0.25 * fade * v);
        }
    }
    return x;
}

// The true frequency of the line at time t (0 between notes).
inline double sungFrequencyAt (const std::vector<SungNote>& notes, double t)
{
    for (const auto& note : notes)
        if (t >= note.start && t < note.start + note.length)
            return note.frequencyAt (t - note.start);
    return 0.0;
}

} // namespace harlune::test
