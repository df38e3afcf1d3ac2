// Writes the seeds of the track analysis fuzzer (fuzz/corpus/track_analysis_fuzzer): the
// hand-laid record of the stream tests and the records the analysis makes of a few short sung
// lines, each payload a run of (int32 source id, record) as a project file holds its sources.
// Every payload is written as the program saves it (mode 4: digest and zlib) and in the two older
// forms the reader accepts without a digest (mode 2, zlib only; any other word, plain data),
// which are where a fuzzer can change the record's bytes without breaking the digest.
//
//   build/release/tests/write_track_analysis_seeds fuzz/corpus/track_analysis_fuzzer

#include "../analysis/MemoryAudioReader.h"
#include "../analysis/SyntheticVoice.h"
#include "../model/FakeDocumentEditor.h"
#include "../model/GoldenTrackAnalysis.h"

#include "analysis/PitchTrackPipeline.h"
#include "foundation/SerializationStreams.h"
#include "session/intake/SourceRecordBuilding.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{

using namespace harlune;

class RunToTheEnd : public PitchAnalysisControl
{
public:
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

// The record of one analysed line, written behind its id.
bool appendAnalysedRecord (juce::MemoryOutputStream& payload, const std::vector<test::SungNote>& line, double rate,
                           double length, int32_t sourceId)
{
    test::MemoryAudioReader reader ({ test::sungLine (line, rate, length) }, rate);
    PitchTrackResult result;
    result.reader = &reader;
    RunToTheEnd control;
    juce::String why;
    if (runPitchAnalysis (result, control, why) != PitchAnalysisStatus::completed)
    {
        std::cerr << "analysis failed: " << why << "\n";
        return false;
    }
    result.reader = nullptr;

    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    const auto record = buildTrackAnalysis (result, 440.0, arrangement, sourceId);
    payload.writeInt (sourceId);
    record->write (payload);
    return true;
}

bool writeSeeds (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream saved;
    {
        SerializationOutputStream out (saved);
        out.write (payload.getData(), payload.getSize());
    }

    juce::MemoryOutputStream zlibOnly;
    zlibOnly.writeInt (2);
    {
        juce::GZIPCompressorOutputStream deflated (zlibOnly, 1);
        deflated.write (payload.getData(), payload.getSize());
    }

    juce::MemoryOutputStream plain;
    plain.writeInt (0);
    plain.write (payload.getData(), payload.getSize());

    return folder.getChildFile (name + "-mode4").replaceWithData (saved.getData(), saved.getDataSize())
        && folder.getChildFile (name + "-mode2").replaceWithData (zlibOnly.getData(), zlibOnly.getDataSize())
        && folder.getChildFile (name + "-plain").replaceWithData (plain.getData(), plain.getDataSize());
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: write_track_analysis_seeds FOLDER\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
        return 1;

    juce::MemoryOutputStream golden;
    golden.writeInt (7);
    golden.write (test::goldenRecord.data(), test::goldenRecord.size());

    // Short lines keep every seed below the fuzzer's input length limit.
    juce::MemoryOutputStream oneNote, twoSources, highRate;
    const bool analysed
        = appendAnalysedRecord (oneNote, { { 220.0, 0.05, 0.25 } }, 44100.0, 0.35, 0)
       && appendAnalysedRecord (twoSources, { { 196.0, 0.03, 0.12 }, { 246.94, 0.17, 0.12 } }, 48000.0, 0.32, 0)
       && appendAnalysedRecord (twoSources, { { 329.63, 0.02, 0.1 } }, 44100.0, 0.15, 1)
       && appendAnalysedRecord (highRate, { { 440.0, 0.02, 0.15 } }, 96000.0, 0.2, 3);

    const bool written = analysed
        && writeSeeds (folder, "golden", golden.getMemoryBlock())
        && writeSeeds (folder, "one-note", oneNote.getMemoryBlock())
        && writeSeeds (folder, "two-sources", twoSources.getMemoryBlock())
        && writeSeeds (folder, "high-rate", highRate.getMemoryBlock());

    return written ? 0 : 1;
}
