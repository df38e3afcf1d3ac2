// harlune-analyse IN.wav PITCH.csv NOTES.csv
//
// Runs the pitch analysis on an audio file and writes what it found, for measuring the tracker
// against annotated recordings:
//   PITCH.csv  "time,f0": one row per analysis frame, time in seconds (frame index / frame
//              rate), f0 in Hz or 0 where the frame is unvoiced;
//   NOTES.csv  "onset,offset,midi": one row per note of which more than half the frames are
//              voiced, in seconds, with the median MIDI pitch (real) of its voiced frames.

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackPipeline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
struct NoControl final : harlune::PitchAnalysisControl
{
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

// A CSV file written row by row through the stream's buffer (appending every row to one string
// copied the whole text each time: quadratic in the length of the audio).
class CsvFile
{
public:
    CsvFile (const char* pathToUse, const char* header)
        : path (pathToUse), file (juce::File::getCurrentWorkingDirectory().getChildFile (pathToUse))
    {
        file.deleteFile();
        stream = std::make_unique<juce::FileOutputStream> (file, 1 << 16);
        if (stream->failedToOpen())
            stream.reset();
        else
            *stream << header << "\n";
    }

    juce::OutputStream& row() { return *stream; }
    bool isOpen() const { return stream != nullptr; }

    /** Flushes and closes the file; false (with a message) when it could not be written. */
    bool close()
    {
        bool written = stream != nullptr;
        if (written)
        {
            stream->flush();
            written = stream->getStatus().wasOk();
            stream.reset();
        }
        if (! written)
            std::fprintf (stderr, "harlune-analyse: cannot write %s\n", path);
        return written;
    }

private:
    const char* path;
    juce::File file;
    std::unique_ptr<juce::FileOutputStream> stream;
};
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: harlune-analyse IN.wav PITCH.csv NOTES.csv\n");
        return 2;
    }

    harlune::AudioFileOpener opener;
    juce::String problem;
    const auto reader = opener.open (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), &problem);
    if (reader == nullptr)
    {
        std::fprintf (stderr, "harlune-analyse: cannot read %s: %s\n", argv[1], problem.toRawUTF8());
        return 1;
    }

    harlune::PitchTrackResult analysis;
    analysis.reader = reader.get();
    NoControl control;
    juce::String why;
    if (harlune::runPitchAnalysis (analysis, control, why) != harlune::PitchAnalysisStatus::completed)
    {
        std::fprintf (stderr, "harlune-analyse: analysis failed: %s\n", why.toRawUTF8());
        return 1;
    }

    const double frameRate = analysis.analysisRate / analysis.hopSize;
    const double binToHz = analysis.analysisRate / analysis.frameSize;

    CsvFile pitchCsv (argv[2], "time,f0");
    CsvFile notesCsv (argv[3], "onset,offset,midi");
    if (! pitchCsv.isOpen() || ! notesCsv.isOpen())
    {
        pitchCsv.close();
        notesCsv.close();
        return 1;
    }

    for (size_t k = 0; k < analysis.pitch.size(); ++k)
    {
        const double f0 = analysis.voiced[k] ? analysis.pitch[k] * binToHz : 0.0;
        pitchCsv.row() << juce::String ((double) k / frameRate, 6) << "," << juce::String (f0, 3) << "\n";
    }

    for (const auto& note : analysis.notes)
    {
        std::vector<double> midi;
        for (int k = std::max (note.start, 0); k < note.end && k < (int) analysis.pitch.size(); ++k)
            if (analysis.voiced[(size_t) k])
                midi.push_back (69.0 + 12.0 * std::log2 (analysis.pitch[(size_t) k] * binToHz / 440.0));
        if (midi.empty() || midi.size() * 2 <= (size_t) (note.end - note.start))
            continue;
        std::sort (midi.begin(), midi.end());
        const auto m = midi.size();
        const double median = m % 2 == 1 ? midi[m / 2] : (midi[m / 2 - 1] + midi[m / 2]) / 2.0;
        notesCsv.row() << juce::String (note.start / frameRate, 6) << "," << juce::String (note.end / frameRate, 6) << ","
                       << juce::String (median, 4) << "\n";
    }

    const bool pitchWritten = pitchCsv.close();
    return pitchWritten && notesCsv.close() ? 0 : 1;
}
