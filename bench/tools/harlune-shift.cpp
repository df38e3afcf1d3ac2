// harlune-shift: resynthesises an audio file through the spectral engine with a constant pitch
// shift and formant shift, and reports how fast the engine ran. A measuring tool, not a user
// feature.
//
//   harlune-shift IN.wav OUT.wav SEMITONES [FORMANT_SEMITONES] [--f0 HZ]
//
// The fundamental of every frame comes from the program's pitch tracker, run on the whole file
// first; between voiced stretches (and before the first, after the last) the fundamental is
// interpolated (held), so that the engine runs through consonants and pauses. --f0 gives a
// constant fundamental instead (a steady voice or instrument) and skips the analysis. A
// positive FORMANT_SEMITONES moves the formants up. Files at up to 50 kHz use a standard engine
// (4096 / 256), faster ones a high-rate engine (8192 / 512). Every channel has its own engine;
// the second follows the first channel's fundamental phase. The time reported covers the engine
// only, not the analysis.

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackPipeline.h"
#include "dsp/SpectralEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

int usage()
{
    std::fprintf (stderr, "usage: harlune-shift IN.wav OUT.wav SEMITONES [FORMANT_SEMITONES] [--f0 HZ]\n");
    return 2;
}

struct NoControl final : harlune::PitchAnalysisControl
{
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

/** The fundamental in Hz over time, from the pitch tracker's voiced frames: linear between
    voiced frames, held before the first and after the last. */
class FundamentalCurve
{
public:
    /** Runs the pitch analysis on the reader's audio; false (with a reason) when it fails or
        finds no voiced frame. */
    bool analyse (juce::AudioFormatReader& reader, juce::String& why)
    {
        harlune::PitchTrackResult analysis;
        analysis.reader = &reader;
        NoControl control;
        if (harlune::runPitchAnalysis (analysis, control, why) != harlune::PitchAnalysisStatus::completed)
            return false;

        // Frame k of the analysis is centred on analysis-rate sample k * hop - hop / 2.
        framesPerSecond = analysis.analysisRate / analysis.hopSize;
        const double binToHz = analysis.analysisRate / analysis.frameSize;
        for (size_t k = 0; k < analysis.pitch.size(); ++k)
            if (analysis.voiced[k] && analysis.pitch[k] > 0.0f && std::isfinite (analysis.pitch[k]))
                voiced.push_back ({ (double) k, analysis.pitch[k] * binToHz });
        if (voiced.empty())
        {
            why = "no voiced frame was found";
            return false;
        }
        return true;
    }

    double at (double seconds) const
    {
        const double frame = seconds * framesPerSecond + 0.5;
        const auto after = std::lower_bound (voiced.begin(), voiced.end(), frame,
                                             [] (const Point& p, double f) { return p.frame < f; });
        if (after == voiced.begin())
            return voiced.front().hz;
        if (after == voiced.end())
            return voiced.back().hz;
        const auto& a = *(after - 1);
        const auto& b = *after;
        return a.hz + (b.hz - a.hz) * (frame - a.frame) / (b.frame - a.frame);
    }

    double lowest() const { return std::min_element (voiced.begin(), voiced.end(), byHz)->hz; }
    double highest() const { return std::max_element (voiced.begin(), voiced.end(), byHz)->hz; }

private:
    struct Point { double frame, hz; };
    static bool byHz (const Point& a, const Point& b) { return a.hz < b.hz; }

    double framesPerSecond = 0.0;
    std::vector<Point> voiced;
};

bool parseNumber (const std::string& text, double& value)
{
    try
    {
        size_t used = 0;
        value = std::stod (text, &used);
        return used == text.size() && std::isfinite (value);
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> positional;
    double f0 = 0.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--f0")
        {
            if (i + 1 >= argc || ! parseNumber (argv[++i], f0) || f0 <= 0.0)
                return usage();
        }
        else
            positional.push_back (arg);
    }

    double semitones = 0.0, formantSemitones = 0.0;
    if (positional.size() < 3 || positional.size() > 4 || f0 < 0.0 || ! parseNumber (positional[2], semitones)
        || (positional.size() == 4 && ! parseNumber (positional[3], formantSemitones)))
        return usage();

    harlune::AudioFileOpener opener;
    juce::String problem;
    const auto reader = opener.open (juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]), &problem);
    if (reader == nullptr)
    {
        std::fprintf (stderr, "harlune-shift: cannot read %s: %s\n", positional[0].c_str(), problem.toRawUTF8());
        return 1;
    }

    const double rate = reader->sampleRate;
    const int channels = (int) std::min (2u, reader->numChannels);
    const bool highRate = rate > 50000.0;
    const int N = highRate ? 8192 : 4096, H = highRate ? 512 : 256, bands = highRate ? 400 : 200;
    // The whole file is held in memory, with a frame of silence on either side.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() - 2 * N)
    {
        std::fprintf (stderr, "harlune-shift: %s is too long to hold in memory\n", positional[0].c_str());
        return 1;
    }
    const int length = (int) reader->lengthInSamples;

    // Silence of one frame before and after: the engine's look-ahead then covers the whole file.
    const int pad = N;
    juce::AudioBuffer<float> input (channels, length + 2 * pad);
    input.clear();
    if (! reader->read (&input, pad, length, 0, true, channels > 1))
    {
        std::fprintf (stderr, "harlune-shift: reading %s failed\n", positional[0].c_str());
        return 1;
    }

    FundamentalCurve tracked;
    if (f0 == 0.0)
    {
        juce::String why;
        if (! tracked.analyse (*reader, why))
        {
            std::fprintf (stderr, "harlune-shift: pitch analysis of %s failed: %s (give --f0 HZ)\n", positional[0].c_str(),
                          why.toRawUTF8());
            return 1;
        }
    }
    const auto fundamentalAt = [&] (double seconds) { return f0 > 0.0 ? f0 : tracked.at (seconds); };

    // The engine needs a fundamental below a quarter of its frame in bins.
    const double highestHz = f0 > 0.0 ? f0 : tracked.highest(), lowestHz = f0 > 0.0 ? f0 : tracked.lowest();
    if (highestHz / rate * N >= (double) (N / 4))
    {
        std::fprintf (stderr, "harlune-shift: f0 %.1f Hz is too high for this rate\n", highestHz);
        return 1;
    }
    const float ratio = (float) std::pow (2.0, semitones / 12.0);
    const float formantRatio = (float) std::pow (2.0, -formantSemitones / 12.0);
    const float lowestSpacing = (float) (lowestHz / rate * N), highestSpacing = (float) (highestHz / rate * N);
    const float minSpacing = std::min (lowestSpacing, lowestSpacing * ratio);
    const float maxSpacing = std::max (highestSpacing, highestSpacing * ratio);

    std::vector<std::unique_ptr<harlune::SpectralEngine>> engines;
    for (int c = 0; c < channels; ++c)
        engines.push_back (std::make_unique<harlune::SpectralEngine> (N, H, bands, minSpacing, maxSpacing));

    juce::AudioBuffer<float> output (channels, length);
    output.clear();
    std::vector<float> block ((size_t) (4 * N));

    const auto started = std::chrono::steady_clock::now();
    int frame = 0;
    for (int start = 0; start + N <= input.getNumSamples(); start += H, ++frame)
    {
        // The fundamental at the frame's centre.
        const float spacing = (float) (fundamentalAt ((start + N / 2 - pad) / rate) / rate * N);
        int alignment = 0;
        const float* trajectory = engines[0]->analyseInputFrame (input.getReadPointer (0, start), H, frame == 2, false, &alignment,
                                                                 spacing, ratio, 1.0f);
        for (int c = 0; c < channels; ++c)
        {
            const float* in = input.getReadPointer (c, start);
            engines[(size_t) c]->analyseBands (in, false, spacing);
            engines[(size_t) c]->synthesizeFrame (block.data(), H, false, false, H, spacing * ratio, ratio, formantRatio, 1.0f,
                                                  1.0f, 0.0f, trajectory);
            // The block belongs to input samples [start + 1.5 H, start + 2.5 H).
            const int at = start + H + H / 2 - pad;
            for (int i = 0; i < H; ++i)
                if (at + i >= 0 && at + i < length)
                    output.setSample (c, at + i, block[(size_t) i]);
        }
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (outFile.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0) : nullptr);
    if (writer == nullptr)
    {
        std::fprintf (stderr, "harlune-shift: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    stream.release(); // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (output, 0, length))
    {
        std::fprintf (stderr, "harlune-shift: writing %s failed\n", positional[1].c_str());
        return 1;
    }

    const double audioSeconds = (double) length / rate;
    std::printf ("%d frames, %d channel(s), %.3f s of audio in %.3f s: %.1fx real time (%.1f us per hop per channel)\n", frame,
                 channels, audioSeconds, seconds, audioSeconds / seconds, 1e6 * seconds / (frame * channels));
    return 0;
}
