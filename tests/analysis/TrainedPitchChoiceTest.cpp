// The trained candidate and context networks through the whole analysis: steady voiced tones
// with octave traps (a weak or missing fundamental, a dominant second harmonic) and tones near
// both ends of the tracker's range must come out at their fundamental, not an octave off.

#include <gtest/gtest.h>

#include "analysis/PitchTrackPipeline.h"
#include "MemoryAudioReader.h"

#include <cmath>
#include <random>

namespace harlune
{
namespace
{

struct NoStop final : PitchAnalysisControl
{
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

struct Tone
{
    const char* name;
    double frequency;              // Hz
    std::vector<double> partials;  // amplitude of harmonic 1, 2, ...
};

// One second of the tone (with a 4 Hz vibrato of +-20 cents and faded ends) between 0.2 s of
// near silence on either side.
std::vector<float> render (const Tone& tone, double rate)
{
    const auto length = (size_t) (1.4 * rate);
    std::vector<float> x (length);
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 0.0003f);
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate - 0.2;
        x[i] = noise (random);
        if (t < 0.0 || t >= 1.0)
            continue;
        const double f = tone.frequency * std::pow (2.0, 20.0 * std::sin (2.0 * M_PI * 4.0 * t) / 1200.0);
        phase += 2.0 * M_PI * f / rate;
        double v = 0.0;
        for (size_t h = 0; h < tone.partials.size() && (double) (h + 1) * f < rate / 2; ++h)
            v += tone.partials[h] * std::sin ((double) (h + 1) * phase);
        x[i] += (float) (0.2 * std::min ({ 1.0, t / 0.03, (1.0 - t) / 0.03 }) * v);
    }
    return x;
}

// Share of the frames well inside the tone whose pitch lies within 50 cents of it, and the
// share an octave off.
std::pair<double, double> score (const Tone& tone, double rate)
{
    test::MemoryAudioReader reader ({ render (tone, rate) }, rate);
    PitchTrackResult a;
    a.reader = &reader;
    NoStop control;
    juce::String why;
    EXPECT_EQ (runPitchAnalysis (a, control, why), PitchAnalysisStatus::completed);

    const double frameRate = a.analysisRate / a.hopSize;
    int frames = 0, right = 0, octave = 0;
    for (size_t k = 0; k < a.pitch.size(); ++k)
    {
        const double t = (double) k / frameRate - 0.2;
        if (t < 0.1 || t > 0.9)
            continue;
        ++frames;
        const double f0 = a.pitch[k] * a.analysisRate / a.frameSize;
        const double truth = tone.frequency * std::pow (2.0, 20.0 * std::sin (2.0 * M_PI * 4.0 * t) / 1200.0);
        const double cents = 1200.0 * std::log2 (f0 / truth);
        right += std::abs (cents) <= 50.0 ? 1 : 0;
        octave += std::abs (std::abs (cents) - 1200.0) <= 50.0 ? 1 : 0;
    }
    return { (double) right / std::max (frames, 1), (double) octave / std::max (frames, 1) };
}

std::vector<double> falling (int count, double tilt)
{
    std::vector<double> p;
    for (int h = 1; h <= count; ++h)
        p.push_back (std::pow ((double) h, -tilt));
    return p;
}

TEST (TrainedPitchChoice, TonesComeOutAtTheirFundamental)
{
    auto weakFundamental = falling (20, 1.0);
    weakFundamental[0] = 0.1;
    weakFundamental[1] = 1.5;
    auto missingFundamental = falling (20, 1.0);
    missingFundamental[0] = 0.0;

    const Tone tones[] = {
        { "plain 196 Hz", 196.0, falling (20, 1.0) },
        { "weak fundamental, strong second harmonic", 160.0, weakFundamental },
        { "missing fundamental", 220.0, missingFundamental },
        { "low bass", 65.0, falling (40, 1.2) },
        { "high soprano", 800.0, falling (8, 1.5) },
    };
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& tone : tones)
        {
            const auto [right, octave] = score (tone, rate);
            EXPECT_GE (right, 0.95) << tone.name << " at " << rate;
            EXPECT_LE (octave, 0.02) << tone.name << " at " << rate;
        }
}

} // namespace
} // namespace harlune
