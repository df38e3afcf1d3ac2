// harlune-shift: resynthesises an audio file through the spectral engine with a constant pitch
// shift and formant shift, and reports how fast the engine ran. A measuring tool, not a user
// feature.
//
//   harlune-shift IN.wav OUT.wav SEMITONES [FORMANT_SEMITONES] --f0 HZ
//
// The fundamental of the input is given with --f0 (a steady voice or instrument); every frame
// is analysed at that fundamental. A positive FORMANT_SEMITONES moves the formants up. Files at
// up to 50 kHz use a standard engine (4096 / 256), faster ones a high-rate engine (8192 / 512).
// Every channel has its own engine; the second follows the first channel's fundamental phase.

#include "dsp/SpectralEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

int usage()
{
    std::fprintf (stderr, "usage: harlune-shift IN.wav OUT.wav SEMITONES [FORMANT_SEMITONES] --f0 HZ\n");
    return 2;
}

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
        if (arg == "--f0" && i + 1 < argc)
        {
            if (! parseNumber (argv[++i], f0))
                return usage();
        }
        else
            positional.push_back (arg);
    }

    double semitones = 0.0, formantSemitones = 0.0;
    if (positional.size() < 3 || positional.size() > 4 || f0 <= 0.0 || ! parseNumber (positional[2], semitones)
        || (positional.size() == 4 && ! parseNumber (positional[3], formantSemitones)))
        return usage();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const juce::File inFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "harlune-shift: cannot read %s\n", positional[0].c_str());
        return 1;
    }

    const double rate = reader->sampleRate;
    const int channels = (int) std::min (2u, reader->numChannels);
    const bool highRate = rate > 50000.0;
    const int N = highRate ? 8192 : 4096, H = highRate ? 512 : 256, bands = highRate ? 400 : 200;
    const int length = (int) reader->lengthInSamples;

    // Silence of one frame before and after: the engine's look-ahead then covers the whole file.
    const int pad = N;
    juce::AudioBuffer<float> input (channels, length + 2 * pad);
    input.clear();
    reader->read (&input, pad, length, 0, true, channels > 1);

    const float spacing = (float) (f0 / rate * N);
    if (spacing >= (float) (N / 4))
    {
        std::fprintf (stderr, "harlune-shift: f0 %.1f Hz is too high for this rate\n", f0);
        return 1;
    }
    const float ratio = (float) std::pow (2.0, semitones / 12.0);
    const float formantRatio = (float) std::pow (2.0, -formantSemitones / 12.0);
    const float minSpacing = std::min (spacing, spacing * ratio), maxSpacing = std::max (spacing, spacing * ratio);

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
