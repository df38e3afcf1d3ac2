#pragma once

// The change-curve workspace: per frame, the band magnitude spectrum of the long frame
// (bins 20 to 199) and the mean log level of a short frame around the centre. From these the
// change curves of note segmentation are made. The band spectra go into the spectral
// similarity as they arrive and only the latest 40 are kept: per frame, the similarity and the
// level remain.
//
// The long frame is the whole raw frame under the periodic Hann window of N points: exactly
// the spectrum that the first pass takes of every frame. The job therefore hands that spectrum
// over (addFrame) instead of transforming the frame a second time; analyseFrame transforms it
// itself.
//
// Threads: one analysis job's worker; an instance is never shared.

#include "analysis/AnalysisParameters.h"
#include "analysis/NoteSegmentation.h"
#include "foundation/VdspFft.h"
#include "platform/FftBuffer.h"

#include <vector>

namespace harlune
{

class SpectralChangeAnalyser
{
public:
    explicit SpectralChangeAnalyser (const AnalysisParameters& parameters);

    /** Measures one raw frame of N samples: its band spectrum goes into the similarity, its
        level is kept. */
    void analyseFrame (const float* raw);

    /** The same, with the frame's N-point windowed magnitude spectrum already at hand (only its
        bins 20 to 199 are read). */
    void addFrame (const float* raw, const float* longFrameMagnitudes);

    /** Per frame so far, the spectral similarity of note_segmentation::spectralSimilarity. */
    const std::vector<float>& getSimilarity() const noexcept { return similarity.getSimilarity(); }
    const std::vector<float>& getLevels() const noexcept { return levels; }

    static constexpr int firstBandBin = 20;
    static constexpr int bandEndBin = 200;
    static constexpr int shortFirstBin = 3;

private:
    // A windowed real-input transform: re and im hold bins 0 .. length / 2.
    struct Transform
    {
        int length = 0;
        VdspFft setup;
        std::vector<float> window, re, im;
        FftBuffer windowed;
        void prepare (int length);
        void run (const float* samples);
    };

    int frameSize;
    int shortBinEnd;
    Transform longFrame, shortFrame;
    std::vector<float> bandMagnitudes, shortLevels;
    note_segmentation::SpectralSimilarityStream similarity { bandEndBin - firstBandBin };
    std::vector<float> levels;
};

} // namespace harlune
