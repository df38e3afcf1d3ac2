/*
 * Writes audio through a format writer into a temporary file and moves it over the target only at
 * commit. The writer owns a checked stream, which reports failures into a flag of the export file,
 * while failures of the writer itself set a second flag. Either flag blocks further writes and
 * makes commit delete the temporary file instead of moving it.
 */
#include "dsp/ExportFile.h"

namespace harlune
{

/** A file stream that remembers, in its owner's flag, any write or flush that did not reach the
    file, including the flush when the writer deletes it after writing its header. */
class ExportFile::CheckedStream final : public juce::OutputStream
{
public:
    // A file stream opens at the end of an existing file, so leftover content is cut off before
    // anything is written.
    CheckedStream (const juce::File& file, bool& failedFlag) : stream (file, 32768), failed (failedFlag)
    {
        if (stream.openedOk())
            stream.truncate();
        check();
    }

    ~CheckedStream() override
    {
        // Flushing here, while the flag can still be set, catches errors that the inner stream's
        // own destructor would have nobody to tell about.
        stream.flush();
        check();
    }

    bool openedOk() const { return stream.openedOk(); }
    juce::String getErrorMessage() const { return stream.getStatus().getErrorMessage(); }

    void flush() override
    {
        stream.flush();
        check();
    }

    bool setPosition (juce::int64 position) override { return check (stream.setPosition (position)); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return check (stream.write (data, numBytes)); }
    bool writeRepeatedByte (juce::uint8 byte, size_t numTimesToRepeat) override
    {
        return check (stream.writeRepeatedByte (byte, numTimesToRepeat));
    }

private:
    // Called without an argument it looks only at the stream's status. The flag is set but not
    // cleared here, so one failure sticks even if later writes succeed.
    bool check (bool ok = true)
    {
        if (! ok || stream.getStatus().failed())
            failed = true;
        return ok;
    }

    juce::FileOutputStream stream;
    bool& failed;
};

ExportFile::ExportFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

ExportFile::~ExportFile()
{
    // The writer goes first: deleting it closes the stream, which still writes to the file and to
    // the flag.
    writer.reset();
    temporary.deleteTemporaryFile();
}

std::unique_ptr<ExportFile> ExportFile::create (const juce::File& target, juce::AudioFormat& format, double sampleRate,
                                                int numChannels, int bitsPerSample, juce::String& failure)
{
    std::unique_ptr<ExportFile> file (new ExportFile (target));
    // Held here until a writer exists. On an early return it is destroyed before file, so the flag
    // it refers to is still alive.
    auto stream = std::make_unique<CheckedStream> (file->getTemporaryFile(), file->streamFailed);
    if (! stream->openedOk())
    {
        failure = "The file " + target.getFullPathName().quoted() + " cannot be written: " + stream->getErrorMessage();
        return nullptr;
    }
    file->writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (file->writer == nullptr)
    {
        failure = format.getFormatName() + " cannot store " + juce::String (numChannels) + " channel(s) of "
                  + juce::String (bitsPerSample) + " bit audio at " + juce::String (sampleRate, 0) + " Hz.";
        return nullptr;
    }
    stream.release();   // the writer owns it now
    // Creating the writer can already write a header, so a failure may be recorded before any
    // audio arrives.
    if (file->streamFailed)
    {
        failure = "The file " + target.getFullPathName().quoted() + " cannot be written.";
        return nullptr;
    }
    return file;
}

bool ExportFile::write (const juce::AudioBuffer<float>& block, int n)
{
    // Once anything has failed, or after commit has closed the writer, nothing more is written. An
    // n of zero or less writes nothing and is no failure.
    if (hasFailed() || writer == nullptr)
        return false;
    if (n > 0 && ! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), (int) writer->getNumChannels(), n))
        writeFailed = true;
    return ! hasFailed();
}

bool ExportFile::commit (juce::String& failure)
{
    const auto name = target.getFullPathName().quoted();
    // Not every writer can flush (the base class answers false): the stream under it tells
    // whether the bytes reached the file.
    if (writer != nullptr)
        writer->flush();
    writer.reset();   // writes the final header and closes the stream
    // Tested only after the writer is gone, because its buffered bytes and final header can still
    // fail while it closes.
    if (hasFailed())
    {
        failure = "Writing " + name + " failed (is the disk full?). An existing file of that name was kept.";
        temporary.deleteTemporaryFile();
        return false;
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        failure = "The exported audio could not be moved to " + name + ". An existing file of that name was kept.";
        temporary.deleteTemporaryFile();
        return false;
    }
    return true;
}

} // namespace harlune
