// What a harmony voice sounds like with the settings of a real voice strip, rendered on the
// offline render road of the measuring tools: a synthetic vowel, the voice soloed so that the
// main voice is gone, measured with estimators independent of the renderer.

#include "HarmonyTestSupport.h"

#include "../../../bench/tools/OfflineRender.h"
#include "analysis/MemoryAudioReader.h"
#include "dsp/HarmonicSignals.h"
#include "foundation/GlobalThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune::test
{
namespace
{

constexpr double f0 = 196.0;
constexpr size_t from = 22050, to = 66150;   // 0.5 s .. 1.5 s: steady, inside the voice's range

/** Renders the vowel with one voice of the given strip settings (none: no voice). */
std::vector<std::vector<float>> render (const std::vector<float>& vowel, const std::vector<VoiceSettings>& voices)
{
    MemoryAudioReader reader ({ vowel }, sampleRate);
    tools::OfflineRender doc;
    juce::String why;
    EXPECT_TRUE (doc.load (reader, why)) << why;
    doc.setVoices (voices);
    const auto result = doc.render (false);
    std::vector<std::vector<float>> out (2);
    for (int c = 0; c < 2; ++c)
        out[(size_t) c].assign (result.audio.getReadPointer (c), result.audio.getReadPointer (c) + result.audio.getNumSamples());
    return out;
}

double rmsDb (const std::vector<float>& x)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (to - from));
}

/** The settings of a real strip after the user set them: the strip's own record. */
struct StripSettings
{
    VoiceSettings operator() (VoiceSettings wanted)
    {
        auto& strip = f.strip (0);
        strip.restore (wanted);
        return strip.getVoiceSettings();
    }

    StripSettings() { f.panel().addVoice (false); }
    HarmonyEditorFixture f;
};

/** The shift g in semitones for which output(f) best matches input(f 2^(-g/12)). */
double envelopeShift (const std::vector<float>& input, const std::vector<float>& output)
{
    std::vector<double> grid, fine;
    for (double hz = 400.0; hz <= 3500.0; hz += 25.0)
        grid.push_back (hz);
    for (double hz = 200.0; hz <= 5000.0; hz += 10.0)
        fine.push_back (hz);
    const auto after = smoothedEnvelopeDb (output, from, 150.0, grid);
    const auto before = smoothedEnvelopeDb (input, from, 150.0, fine);
    const auto beforeAt = [&] (double hz)
    {
        const double position = (hz - fine.front()) / 10.0;
        const auto i = (size_t) std::clamp ((int) position, 0, (int) fine.size() - 2);
        const double frac = position - (double) i;
        return before[i] + frac * (before[i + 1] - before[i]);
    };
    double bestShift = 0.0, best = 1e9;
    for (double g = -8.0; g <= 8.0 + 1e-9; g += 0.1)
    {
        double deviation = 0.0;
        for (size_t i = 0; i < grid.size(); ++i)
            deviation += std::abs (after[i] - beforeAt (grid[i] * std::pow (2.0, -g / 12.0)));
        if (deviation < best)
        {
            best = deviation;
            bestShift = g;
        }
    }
    return bestShift;
}

TEST (VoiceSound, TheVoiceFollowsItsStripsPitchVolumePanAndFormants)
{
    GlobalThreadPool pool (4);   // the voices render on its workers
    const auto vowel = makeVowel ({ .f0 = f0, .seconds = 2.0 });
    StripSettings strip;
    VoiceSettings base;
    base.volume = 100.0f;
    base.solo = true;

    // Pitch +7 st: the soloed voice's f0 within 2 cents of the source's times 2^(7/12).
    auto up = base;
    up.pitch = 7.0f;
    const auto shifted = render (vowel, { strip (up) });
    const double source = estimateF0 (vowel, from, to);
    const double voice = estimateF0 (shifted[0], from, to);
    const double cents = 1200.0 * std::log2 (voice / (source * std::pow (2.0, 7.0 / 12.0)));
    EXPECT_LT (std::abs (cents), 2.0) << source << " Hz -> " << voice << " Hz";
    std::printf ("pitch +7 st: %.3f Hz -> %.3f Hz (%.2f cents off)\n", source, voice, cents);

    // Volume 50 is 6.02 dB below 100.
    const auto full = render (vowel, { strip (base) });
    auto half = base;
    half.volume = 50.0f;
    const auto halved = render (vowel, { strip (half) });
    const double drop = rmsDb (full[0]) - rmsDb (halved[0]);
    EXPECT_NEAR (drop, 6.02, 0.1);
    std::printf ("volume 50: %.3f dB below 100\n", drop);

    // Pan +100: the left channel is silent, the right one carries the voice.
    auto right = base;
    right.pan = 100.0f;
    const auto panned = render (vowel, { strip (right) });
    float leftPeak = 0.0f;
    for (const float s : panned[0])
        leftPeak = std::max (leftPeak, std::abs (s));
    EXPECT_EQ (leftPeak, 0.0f);
    EXPECT_GT (rmsDb (panned[1]), rmsDb (full[1]) - 0.1);

    // Formants f move the envelope by the factor 2^((0 - f) x 0.5 / 12): f / 2 semitones.
    auto formants = base;
    formants.formant = 6.0f;
    const auto moved = render (vowel, { strip (formants) });
    const double shift = envelopeShift (full[0], moved[0]);
    EXPECT_NEAR (shift, -12.0 * std::log2 (std::pow (2.0, (0.0 - 6.0) * 0.5 / 12.0)), 0.5);
    std::printf ("formants 6: envelope moved by %.1f st\n", shift);
}

TEST (VoiceSound, AMutedVoiceLeavesTheRenderAsWithoutIt)
{
    GlobalThreadPool pool (4);   // the voices render on its workers
    const auto vowel = makeVowel ({ .f0 = f0, .seconds = 2.0 });
    StripSettings strip;
    VoiceSettings muted;
    muted.pitch = 4.0f;
    muted.mute = true;
    const auto without = render (vowel, {});
    const auto with = render (vowel, { strip (muted) });
    ASSERT_EQ (with[0].size(), without[0].size());
    EXPECT_EQ (with[0], without[0]);
    EXPECT_EQ (with[1], without[1]);
}

} // namespace
} // namespace harlune::test
