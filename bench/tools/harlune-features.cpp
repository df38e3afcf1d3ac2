// harlune-features IN.wav OUT.features [OUT.voicing.csv]
//
// Runs the whole pitch analysis on an audio file and writes what its candidate and context
// networks saw, for training them (tools/training/train_networks.py reads the file). The
// values are taken from inside the decision stage of the real analysis, so they are exactly
// the networks' inputs.
//
// OUT.features, little-endian, 4 bytes per value:
//   header   8 int32: magic 0x464C5248 ("HRLF"), version 1, frame count n, candidate count m,
//            analysis rate (Hz), frame size N, maxLag, values per candidate row (25)
//   frames   n rows of 6 float32: voiced (0 or 1, after the short-run clean-up), voicing
//            network output, first-pass lag ((float) maxLag where the frame has none),
//            number of candidates, then from the finished analysis: the pitch curve in Hz
//            (also where the frame is unvoiced) and the final voiced flag
//   rows     m rows of 25 float32: frame index, candidate index, lag, then the 22 inputs of
//            the context network (the first 12 are the candidate network's inputs)
// Frame k is analysis frame k, centred on analysis sample k x hop - hop / 2.
//
// OUT.voicing.csv (optional): one row per frame with the voicing network's five inputs, its
// output and the voiced flag after the short-run clean-up:
//   frame,peak,crossingRate,bandRatio,minNormalisedDifference,spectralPeakRatio,score,voiced

#include "analysis/PitchTrackChooser.h"
#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackPipeline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
using namespace harlune;

constexpr int frameValues = 6;
constexpr int rowValues = 3 + contextInputCount;

struct NoControl final : PitchAnalysisControl
{
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

struct Collector final : PitchChoiceObserver
{
    void decisionInputs (const PitchAnalysisState& state, const std::vector<float>& firstPassLags) override
    {
        frameSize = state.frameSize;
        maxLag = state.maxLag;
        frames.clear();
        rows.clear();
        voicing.clear();
        for (size_t f = 0; f < firstPassLags.size(); ++f)
        {
            const auto count = f < state.lagCandidates.size() ? state.lagCandidates[f].size() : 0;
            if (f < state.voicingFeatures.size())
            {
                const auto& v = state.voicingFeatures[f];
                voicing.insert (voicing.end(), { v.peak, v.crossingRate, v.bandRatio, v.minNormalisedDifference,
                                                 v.spectralPeakRatio, state.voicingScore[f], state.voiced[f] ? 1.0f : 0.0f });
            }
            frames.insert (frames.end(), { state.voiced[f] ? 1.0f : 0.0f, state.voicingScore[f], firstPassLags[f], (float) count, 0.0f, 0.0f });
            for (size_t j = 0; j < count; ++j)
            {
                rows.insert (rows.end(), { (float) f, (float) j, (float) state.lagCandidates[f][j].lag });
                const auto inputs = pitch_choice::contextInputs (state, firstPassLags, f, j);
                rows.insert (rows.end(), inputs.begin(), inputs.end());
            }
        }
        seen = true;
    }

    bool seen = false;
    int32_t frameSize = 0, maxLag = 0;
    std::vector<float> frames, rows, voicing;
};

constexpr int voicingValues = 7;

bool writeVoicing (const char* path, const Collector& c)
{
    std::ofstream out (path);
    out << "frame,peak,crossingRate,bandRatio,minNormalisedDifference,spectralPeakRatio,score,voiced\n";
    out.precision (9);
    for (size_t k = 0; (k + 1) * voicingValues <= c.voicing.size(); ++k)
    {
        out << k;
        for (int i = 0; i < voicingValues; ++i)
            out << ',' << c.voicing[k * voicingValues + (size_t) i];
        out << '\n';
    }
    return (bool) out;
}

bool writeFeatures (const char* path, Collector& c, const PitchTrackResult& analysis)
{
    const double binToHz = analysis.analysisRate / analysis.frameSize;
    for (size_t k = 0; k < analysis.pitch.size() && (k + 1) * frameValues <= c.frames.size(); ++k)
    {
        c.frames[k * frameValues + 4] = (float) (analysis.pitch[k] * binToHz);
        c.frames[k * frameValues + 5] = analysis.voiced[k] ? 1.0f : 0.0f;
    }

    juce::FileOutputStream out (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return false;
    const int32_t header[] = { 0x464C5248, 1, (int32_t) (c.frames.size() / frameValues), (int32_t) (c.rows.size() / rowValues),
                               (int32_t) analysis.analysisRate, c.frameSize, c.maxLag, rowValues };
    for (auto v : header)
        out.writeInt (v);
    for (auto v : c.frames)
        out.writeFloat (v);
    for (auto v : c.rows)
        out.writeFloat (v);
    out.flush();
    return out.getStatus().wasOk();
}
}

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: harlune-features IN.wav OUT.features [OUT.voicing.csv]\n");
        return 2;
    }

    AudioFileOpener opener;
    juce::String problem;
    const auto reader = opener.open (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), &problem);
    if (reader == nullptr)
    {
        std::fprintf (stderr, "harlune-features: cannot read %s: %s\n", argv[1], problem.toRawUTF8());
        return 1;
    }

    PitchTrackResult analysis;
    analysis.reader = reader.get();
    NoControl control;
    Collector collector;
    juce::String why;
    {
        ScopedPitchChoiceObserver observing (collector);
        if (runPitchAnalysis (analysis, control, why) != PitchAnalysisStatus::completed)
        {
            std::fprintf (stderr, "harlune-features: analysis failed: %s\n", why.toRawUTF8());
            return 1;
        }
    }
    if (! writeFeatures (argv[2], collector, analysis))
    {
        std::fprintf (stderr, "harlune-features: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4 && ! writeVoicing (argv[3], collector))
    {
        std::fprintf (stderr, "harlune-features: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
