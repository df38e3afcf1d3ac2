#pragma once

// The one place where the program opens a sound file. The reader it gives reports the length
// the file can deliver, not the length its header promises, so that nothing downstream (the
// analysis, its readers, rendering, export, the measuring tools) sizes anything by a promise:
// - WAV and AIFF (fixed frame size): the header's length is clamped to the whole frames that
//   follow the start of the sample data;
// - FLAC: every frame is read once with libFLAC and checked against STREAMINFO (a frame that
//   disagrees refuses the file: the framework's reader would crash on it); the length is where
//   the whole frames end;
// - MP3 (length from a header): the decoder is asked for the last promised samples; when it
//   cannot reach them, the file is decoded once, block by block, to find its real end;
// - Ogg Vorbis: the length is the position of the last page found in the file; a chained
//   stream whose links differ in channel count or rate is refused (the framework's reader
//   would crash on a link with fewer channels);
// - ".m4a" and ".caf" (platform/CompressedAudioFiles): like MP3, the length the container
//   states is tried at its end and, when the decoder stops short, counted;
// - none believes a promise of more samples than a file of its size could hold.
// A file whose header is inconsistent beyond repair (no sample data, a frame size of 0, a rate
// of 0 or above 768 kHz, no channels or more than 64, a sample size the decoder cannot convert,
// FLAC frames that contradict the stream's header) is refused with the program's message for an
// unreadable audio file.
//
// Later reads fail (false) when the file stops delivering what it held when it was opened; the
// analysis then ends as a failed read.
//
// Threads: open may be called on any thread; one opener is used by one thread at a time. The
// readers it gives are used by one thread at a time.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace harlune
{

class AudioFileOpener
{
public:
    // The text of the information window for a file that cannot be opened.
    static constexpr const char* unreadableFileMessage = "Could not read audio file...";

    static constexpr double maximumSampleRate = 768000.0;
    static constexpr unsigned int maximumChannels = 64;

    // Makes a new stream over the same bytes each time it is called (null when it cannot).
    using StreamSource = std::function<std::unique_ptr<juce::InputStream>()>;

    // WAV, AIFF, FLAC, Ogg Vorbis, ".m4a" and ".caf", and MP3, in the order the program offers
    // them.
    AudioFileOpener();

    // The reader, or null when the file cannot be opened (the caller shows unreadableFileMessage);
    // detail then says why, for logs and the measuring tools.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String* detail = nullptr);
    std::unique_ptr<juce::AudioFormatReader> open (const StreamSource& source, juce::String* detail = nullptr);

private:
    juce::AudioFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE (AudioFileOpener)
};

} // namespace harlune
