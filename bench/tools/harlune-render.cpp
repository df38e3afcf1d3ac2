// harlune-render: renders an audio file through the program's render road and reports how fast
// it ran. A measuring tool, not a user feature.
//
//   harlune-render IN.wav OUT.wav [--pitch SEMITONES] [--formant SEMITONES] [--voices N]
//
// The file is analysed with the pitch-track pipeline and taken in as one track over the whole
// file, as opening it in the editor does; every note is then edited with the document's note
// edit operations (--pitch moves its pitch, --formant its formants), and N harmony voices are
// added over the whole track (voice k at the k-th of +4, +7, -5, +12 semitones). The track is
// rendered offline (export settings: high-rate sources use the high-rate engines) through the
// render step, the FIFO drained after every step, and written as 32-bit float WAV at IN's rate.
// The real-time factor is audio seconds over the process CPU seconds of the rendering (all
// threads: the render step and the pool's jobs); the analysis is not counted.

#include "OfflineRender.h"
#include "foundation/GlobalThreadPool.h"

#include <cstdio>
#include <string>

namespace
{

int usage()
{
    std::fprintf (stderr, "usage: harlune-render IN.wav OUT.wav [--pitch SEMITONES] [--formant SEMITONES] [--voices N]\n");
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
    double pitch = 0.0, formant = 0.0, voices = 0.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        double* target = arg == "--pitch" ? &pitch : arg == "--formant" ? &formant : arg == "--voices" ? &voices : nullptr;
        if (target != nullptr)
        {
            if (i + 1 >= argc || ! parseNumber (argv[++i], *target))
                return usage();
        }
        else
        {
            positional.push_back (arg);
        }
    }
    if (positional.size() != 2 || voices < 0.0 || voices > 16.0 || voices != std::floor (voices) || std::abs (pitch) > 24.0
        || std::abs (formant) > 24.0)
        return usage();

    harlune::GlobalThreadPool pool;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const juce::File inFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "harlune-render: cannot read %s\n", positional[0].c_str());
        return 1;
    }

    harlune::tools::OfflineRender document;
    juce::String why;
    if (! document.load (*reader, why))
    {
        std::fprintf (stderr, "harlune-render: analysis of %s failed: %s\n", positional[0].c_str(), why.toRawUTF8());
        return 1;
    }
    document.editAllNotes ((float) pitch, (float) formant);
    document.addVoices ((int) voices);
    document.outputRate = reader->sampleRate;
    const auto result = document.render (false);

    const int channels = (int) std::min (2u, reader->numChannels);
    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (outFile.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned) channels, 32, {}, 0) : nullptr);
    if (writer == nullptr)
    {
        std::fprintf (stderr, "harlune-render: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    stream.release(); // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (result.audio, 0, result.audio.getNumSamples()))
    {
        std::fprintf (stderr, "harlune-render: writing %s failed\n", positional[1].c_str());
        return 1;
    }

    const double audioSeconds = result.audio.getNumSamples() / reader->sampleRate;
    const auto& counts = document.getRenderState().counts;
    std::printf ("%d notes, %d voice(s), %.3f s of audio in %.3f s CPU (%.3f s wall): %.1fx real time; "
                 "%lld hops (%lld processed, %lld with voices), %d steps\n",
                 (int) document.analysis().notes.size(), (int) voices, audioSeconds, result.cpuSeconds, result.wallSeconds,
                 audioSeconds / result.cpuSeconds, (long long) counts.outputHops, (long long) counts.processedHops,
                 (long long) counts.harmonyHops, result.steps);
    return 0;
}
