#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace harlune
{

/** The file an export writes: the audio goes to a hidden temporary file beside the chosen one,
    which replaces the chosen file only when every write, the flush and the closing header
    succeeded. An export that fails, or that is dropped before commit, removes the temporary
    file and leaves an existing file of the chosen name as it was.

    Threads: one thread at a time (made on the message thread, written and committed on the
    export thread). */
class ExportFile
{
public:
    /** Opens the temporary file and a writer of the format for it (empty metadata, quality 0).
        Null with a reason for the user when the file cannot be opened or the format refuses
        the rate, channel count or bit depth. */
    static std::unique_ptr<ExportFile> create (const juce::File& target, juce::AudioFormat& format, double sampleRate,
                                               int numChannels, int bitsPerSample, juce::String& failure);

    ~ExportFile();

    juce::AudioFormatWriter& getWriter() noexcept { return *writer; }
    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporaryFile() const noexcept { return temporary.getFile(); }

    /** Writes n samples of the writer's channels of block; false once any write has failed. */
    bool write (const juce::AudioBuffer<float>& block, int n);

    /** Flushes and closes the writer, then moves the temporary file over the target. False with
        a reason when any of it failed (the temporary file is then gone, the target untouched). */
    bool commit (juce::String& failure);

    /** True when a write or the stream under the writer has failed. */
    bool hasFailed() const noexcept { return streamFailed || writeFailed; }

private:
    class CheckedStream;

    ExportFile (const juce::File& target);

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;   // owns the stream
    bool streamFailed = false;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (ExportFile)
};

} // namespace harlune
