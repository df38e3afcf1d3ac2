// harlune-render-check: measures the render road on generated vocals, the figures that
// harlune-render is judged by. A measuring tool, not a user feature.
//
//   harlune-render-check [RATE...]        (default: 44100 48000 88200)
//
// For each rate a sung phrase of six notes (vowel harmonics, light vibrato, short pauses) is made
// in memory, analysed and taken in like a file, and rendered offline through the render step:
//   - unedited: how many output samples differ from the input;
//   - every note moved by +3 and by -5 semitones: each note's f0 shift in cents (autocorrelation
//     over the note's middle at four periods, independent of the program's pitch tracker) and
//     the mean
//     difference of the smoothed spectral envelope (300 Hz to 5 kHz, smoothed over twice the
//     fundamental) against the input;
//   - one note moved by +3: where the output differs from the unedited render, against the
//     note's edited frames; past the edit the source resumes moved by the resynthesis'
//     alignment, which is measured and compensated, and the hops whose difference is above
//     -40 dB of the signal are counted.

#include "GeneratedVocal.h"
#include "OfflineRender.h"
#include "foundation/GlobalThreadPool.h"

#include <cstdio>
#include <random>
#include <string>

namespace
{

using harlune::tools::makePhrase;
using harlune::tools::MemoryReader;
using harlune::tools::Phrase;
constexpr double twoPi = harlune::tools::twoPi;

/** The mean fundamental of a stretch near an expected one, by autocorrelation: the normalised
    correlation peak at a lag of four periods, searched within 3 % of the expected lag (so no
    octave can be mistaken) and refined by a parabola. Independent of the program's pitch
    tracker. */
double estimateF0 (const float* s, int length, double rate, double expected)
{
    const double expectedLag = 4.0 * rate / expected;
    const int window = length - (int) (expectedLag * 1.04) - 2;
    auto correlation = [&] (int lag) {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < window; ++i)
        {
            sum += (double) s[i] * s[i + lag];
            e0 += (double) s[i] * s[i];
            e1 += (double) s[i + lag] * s[i + lag];
        }
        return sum / std::sqrt (e0 * e1 + 1e-30);
    };
    int peak = (int) expectedLag;
    double best = -2.0;
    for (int lag = (int) (expectedLag * 0.97); lag <= (int) (expectedLag * 1.03); ++lag)
        if (const double c = correlation (lag); c > best)
        {
            best = c;
            peak = lag;
        }
    const double a = correlation (peak - 1), b = correlation (peak), c = correlation (peak + 1);
    const double d = a - 2.0 * b + c;
    return 4.0 * rate / (peak + (d != 0.0 ? 0.5 * (a - c) / d : 0.0));
}

/** Smoothed spectral envelope (dB) of a Hann-windowed stretch at the grid frequencies. */
std::vector<double> envelopeDb (const float* s, int length, double rate, const std::vector<double>& grid, double halfWidth)
{
    std::vector<double> w ((size_t) length);
    for (int n = 0; n < length; ++n)
        w[(size_t) n] = s[n] * (0.5 - 0.5 * std::cos (twoPi * n / length));
    const double step = 10.0;
    std::vector<double> power;
    for (double hz = 0.0; hz <= grid.back() + halfWidth; hz += step)
    {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < length; ++n)
        {
            re += w[(size_t) n] * std::cos (twoPi * hz * n / rate);
            im -= w[(size_t) n] * std::sin (twoPi * hz * n / rate);
        }
        power.push_back (re * re + im * im);
    }
    std::vector<double> result;
    for (double hz : grid)
    {
        double sum = 0.0, weights = 0.0;
        for (size_t i = 0; i < power.size(); ++i)
        {
            const double x = (i * step - hz) / halfWidth;
            if (std::abs (x) < 1.0)
            {
                const double k = 0.5 + 0.5 * std::cos (M_PI * x);
                sum += k * power[i];
                weights += k;
            }
        }
        result.push_back (10.0 * std::log10 (sum / weights + 1e-30));
    }
    return result;
}

struct Rendering
{
    std::vector<float> left;
    double audioSeconds = 0.0, cpuSeconds = 0.0;
    int notes = 0;
    std::vector<std::pair<int, int>> noteFrames;
    int hop = 256;
    std::vector<float> trackedHz;   // the pitch tracker's fundamental per frame
};

Rendering render (const Phrase& phrase, double rate, float semitones, int onlyNote = -1, int voices = 0)
{
    MemoryReader reader (phrase.samples, rate);
    harlune::tools::OfflineRender document;
    juce::String why;
    Rendering r;
    if (! document.load (reader, why))
    {
        std::fprintf (stderr, "analysis failed: %s\n", why.toRawUTF8());
        return r;
    }
    if (onlyNote >= 0)
    {
        harlune::NoteSelection selection;
        selection[0].insert (onlyNote);
        document.editNotes (selection, semitones, 0.0f);
    }
    else
    {
        document.editAllNotes (semitones, 0.0f);
    }
    document.addVoices (voices);
    document.outputRate = rate;
    const auto result = document.render (false);
    r.left.assign (result.audio.getReadPointer (0), result.audio.getReadPointer (0) + result.audio.getNumSamples());
    r.audioSeconds = result.audio.getNumSamples() / rate;
    r.cpuSeconds = result.cpuSeconds;
    r.notes = (int) document.analysis().notes.size();
    for (const auto& t : document.analysis().transitions)
        r.noteFrames.emplace_back (t.fadeInStart, t.fadeOutEnd);
    r.hop = document.analysis().hopSize;
    for (float bins : document.analysis().rawPitch)
        r.trackedHz.push_back ((float) (bins * document.analysis().sampleRate / document.analysis().fftSize));
    return r;
}

void checkRate (double rate)
{
    const auto phrase = makePhrase (rate);
    std::printf ("== %.0f Hz: %zu samples, %zu notes made\n", rate, phrase.samples.size(), phrase.notes.size());

    // Unedited.
    const auto plain = render (phrase, rate, 0.0f);
    int differing = 0;
    double largest = 0.0;
    for (size_t k = 0; k < std::min (plain.left.size(), phrase.samples.size()); ++k)
        if (plain.left[k] != phrase.samples[k])
        {
            ++differing;
            largest = std::max (largest, (double) std::abs (plain.left[k] - phrase.samples[k]));
        }
    std::printf ("unedited: %zu of %zu samples rendered, %d differ from the input (largest %.3g); %d notes analysed; %.1fx real time\n",
                 plain.left.size(), phrase.samples.size(), differing, largest, plain.notes, plain.audioSeconds / plain.cpuSeconds);

    // Every note moved.
    std::vector<double> grid;
    for (double hz = 300.0; hz <= 5000.0; hz += 50.0)
        grid.push_back (hz);
    for (const float semitones : { 3.0f, -5.0f })
    {
        const auto moved = render (phrase, rate, semitones);
        std::printf ("pitch %+.0f: %.1fx real time\n", semitones, moved.audioSeconds / moved.cpuSeconds);
        double worstCents = 0.0, worstDb = 0.0;
        for (size_t n = 0; n < phrase.notes.size(); ++n)
        {
            const int from = (int) ((phrase.notes[n].first + 0.1) * rate), to = (int) ((phrase.notes[n].second - 0.1) * rate);
            if (to > (int) moved.left.size())
                break;
            const double before = estimateF0 (phrase.samples.data() + from, to - from, rate, phrase.hz[n]);
            const double after = estimateF0 (moved.left.data() + from, to - from, rate, phrase.hz[n] * std::exp2 (semitones / 12.0));
            const double cents = 1200.0 * std::log2 (after / before) - 100.0 * semitones;
            const int envLength = std::min (to - from, 16384);
            const double halfWidth = 2.0 * std::max (before, after);
            const auto e0 = envelopeDb (phrase.samples.data() + from, envLength, rate, grid, halfWidth);
            const auto e1 = envelopeDb (moved.left.data() + from, envLength, rate, grid, halfWidth);
            double db = 0.0;
            for (size_t g = 0; g < grid.size(); ++g)
                db += std::abs (e1[g] - e0[g]);
            db /= (double) grid.size();
            double tracked = 0.0;
            int frames = 0;
            for (int f = (int) (from / (double) moved.hop); f < (int) (to / (double) moved.hop) && f < (int) moved.trackedHz.size(); ++f, ++frames)
                tracked += moved.trackedHz[(size_t) f];
            std::printf ("  note %zu (%.1f Hz, tracked %.2f Hz): f0 %.2f -> %.2f Hz, error %+.2f cents, envelope within %.2f dB\n", n,
                         phrase.hz[n], tracked / std::max (1, frames), before, after, cents, db);
            worstCents = std::max (worstCents, std::abs (cents));
            worstDb = std::max (worstDb, db);
        }
        std::printf ("  worst: %.2f cents, %.2f dB\n", worstCents, worstDb);
    }

    // One note moved.
    const int note = 2;
    const auto one = render (phrase, rate, 3.0f, note);
    int firstDiff = -1, lastDiff = -1;
    for (size_t k = 0; k < std::min (one.left.size(), plain.left.size()); ++k)
        if (one.left[k] != plain.left[k])
        {
            if (firstDiff < 0)
                firstDiff = (int) k;
            lastDiff = (int) k;
        }
    if (note < (int) one.noteFrames.size())
    {
        const auto [a, b] = one.noteFrames[(size_t) note];
        std::printf ("one note (%d) moved +3: its frames %d..%d = samples %d..%d; output differs over samples %d..%d "
                     "(%+.1f hops before, %+.1f hops after)\n",
                     note, a, b, a * one.hop, (b + 1) * one.hop, firstDiff, lastDiff,
                     (a * one.hop - firstDiff) / (double) one.hop, (lastDiff - (b + 1) * one.hop) / (double) one.hop);
        // Past the change the source resumes moved by the alignment of the fade back to dry: find
        // the move in the middle of the next note.
        const int probe = (int) ((phrase.notes[(size_t) note + 1].first + 0.3) * rate);
        int shift = 0;
        for (int m = -400; m <= 400; ++m)
        {
            bool same = true;
            for (int k = 0; k < 1024 && same; ++k)
                same = one.left[(size_t) (probe + k)] == phrase.samples[(size_t) (probe + k + m)];
            if (same)
            {
                shift = m;
                break;
            }
        }
        // Hops whose difference (against the input moved by the shift once past the note) is above
        // -40 dB of the hop's signal.
        const int H = one.hop;
        int firstLoud = -1, lastLoud = -1;
        for (int h = 0; (h + 1) * H + 400 < (int) one.left.size(); ++h)
        {
            const int offset = h * H > (b + 1) * H ? shift : 0;
            double e = 0.0, sig = 1e-12;
            for (int k = h * H; k < (h + 1) * H; ++k)
            {
                const double ref = phrase.samples[(size_t) (k + offset)];
                e += (one.left[(size_t) k] - ref) * (one.left[(size_t) k] - ref);
                sig += ref * ref;
            }
            if (10.0 * std::log10 (e / sig + 1e-30) > -40.0 && sig > 1e-6)
            {
                if (firstLoud < 0)
                    firstLoud = h;
                lastLoud = h;
            }
        }
        std::printf ("  past the edit the output is the input moved by %d samples; hops with a difference above -40 dB: "
                     "%d..%d (note frames %d..%d)\n", shift, firstLoud, lastLoud, a, b);
    }
}

} // namespace

int main (int argc, char** argv)
{
    harlune::GlobalThreadPool pool;
    std::vector<double> rates;
    for (int i = 1; i < argc; ++i)
        rates.push_back (std::atof (argv[i]));
    if (rates.empty())
        rates = { 44100.0, 48000.0, 88200.0 };
    for (double rate : rates)
        checkRate (rate);
    return 0;
}
