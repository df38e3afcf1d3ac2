// Writes the seed files of audio_opening_fuzzer into the folder given (fuzz/corpus/audio_opening_fuzzer holds
// what it wrote): small real files of every format the opener reads, written by the framework's
// encoders or laid out byte by byte, and two damaged ones. tone.ogg comes out different on every
// run: the encoder picks a random stream serial number. frames-fewer-channels.flac is not written
// here: it is an input the fuzzer found (STREAMINFO promises 3 channels, a frame carries 1), kept
// so that every run tries it.
//
//   build/fuzz/audio_seed_writer fuzz/corpus/audio_opening_fuzzer

#include "analysis/SoundFileBytes.h"   // tests/analysis

#include <cstdio>

namespace
{
bool write (const juce::File& folder, const char* name, const harlune::test::Bytes& bytes)
{
    if (bytes.empty() || bytes.size() > 8192)
    {
        std::fprintf (stderr, "audio_seed_writer: %s has %zu bytes\n", name, bytes.size());
        return false;
    }
    return folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
}
}

int main (int argc, char** argv)
{
    using namespace harlune::test;
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: audio_seed_writer FOLDER\n");
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::WavAudioFormat wav;
    const auto flacTone = encodedTone (flac, 4410, 1, 16);
    bool ok = write (folder, "tone.wav", wavFile ({}, toneSamples16 (1000, 1)))
           && write (folder, "stereo.wav", wavFile ({ .channels = 2 }, toneSamples16 (500, 2)))
           && write (folder, "float.wav", encodedTone (wav, 500, 1, 32))
           && write (folder, "tone.aiff", aiffFile (1, 1000, toneSamples16 (1000, 1, true)))
           && write (folder, "tone.flac", flacTone)
           && write (folder, "tone.ogg", encodedTone (ogg, 8000, 1, 16, 0))
           && write (folder, "silence.mp3", silentMp3 (12))
           && write (folder, "claims-4gb.wav", wavFile ({ .dataClaim = 0xffffffffu }, toneSamples16 (1000, 1)))
           && write (folder, "cut.flac", cut (flacTone, flacTone.size() / 2));
    return ok ? 0 : 1;
}
