#pragma once

// Where notes begin and end: the change curves of the second pass, the change frames handed to
// the decision stage, and the note segmentation that turns the boundary network's score, the
// silent stretches and the voicing into note boundaries. Plain functions on per-frame curves,
// called by the pitch-tracking job on its pool worker.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace harlune
{

/** Pearson correlation of n pairs (x[i], y[i]); 0 when the denominator is not above 1e-16. */
float pearsonCorrelation (const float* x, const float* y, int n) noexcept;

namespace note_segmentation
{
    /** Per frame, the largest correlation of its band spectrum with those 14 to 39 frames
        later, at least 0. */
    std::vector<float> spectralSimilarity (const std::vector<std::vector<float>>& bandSpectra);

    /** The same similarity, taken while the band spectra arrive one frame at a time: only the
        latest 40 spectra are kept (a frame's similarity is final once the frame 39 later has
        come), so memory does not grow with the length of the audio. Gives exactly what
        spectralSimilarity gives for the whole list. Every spectrum has the same length. */
    class SpectralSimilarityStream
    {
    public:
        explicit SpectralSimilarityStream (int spectrumLength);

        void add (const float* spectrum);

        /** One value per spectrum added so far. */
        const std::vector<float>& getSimilarity() const noexcept { return similarity; }

    private:
        static constexpr int window = 40;   // the frame itself and the 39 after it

        struct Sums
        {
            double x = 0, xx = 0;
        };

        int length;
        std::vector<float> spectra;   // window x length, frame f in row f mod window
        std::vector<Sums> sums;       // window
        std::vector<float> similarity;
    };

    /** Forward difference of the similarity, low-passed (70 taps, 0.1). */
    std::vector<float> spectralChange (const std::vector<float>& similarity);

    /** Forward difference of the short-frame levels normalised to their maximum, low-passed
        (30 taps, 0.16). */
    std::vector<float> levelChange (std::vector<float> levels);

    /** The change frames handed to the decision stage: 0, |c| - 1 and the local maxima of c
        above 0.005. */
    std::set<int32_t> changeFrames (const std::vector<float>& spectralChange);

    /** Relative mean step of the peak curve over ten frames, at most 2, low-passed twice. */
    std::vector<float> levelFluctuation (const std::vector<float>& framePeak);

    /** Mean step of the heavily smoothed pitch curve over eight frames, low-passed twice,
        absolute value. */
    std::vector<float> pitchFluctuation (const std::vector<float>& pitch);

    /** The boundary network's inputs over frames; its output, low-passed twice. */
    struct BoundaryInputs
    {
        const std::vector<float>& spectralChange;
        const std::vector<float>& levelChange;
        const std::vector<float>& pitchFluctuation;
        const std::vector<float>& levelFluctuation;
        const std::vector<float>& frameLevel;
        const std::vector<bool>& voiced;
    };
    std::vector<float> boundaryScore (const BoundaryInputs& inputs);

    /** 0, the local maxima of s above 0.1668896, and |s| - 1. */
    std::vector<int32_t> scorePeaks (const std::vector<float>& s);

    /** Drops the weaker of two boundaries that lie close together without a deep enough valley
        between them (the pair that starts at the first entry is not examined). */
    std::vector<int32_t> pruneBoundaries (const std::vector<int32_t>& list, const std::vector<float>& s);

    /** Runs of set flags as (first flagged frame, first unflagged frame after it); a run that
        reaches the end gets the last frame's index as its second value. */
    std::vector<std::pair<int32_t, int32_t>> flagRuns (const std::vector<bool>& flags);

    /** Joins neighbouring silent runs with nothing louder than 0.025 between them. */
    void joinSilentRuns (std::vector<std::pair<int32_t, int32_t>>& runs, const std::vector<float>& framePeak);

    /** Adds the silent runs' edges that lie 30 frames or more from every boundary; sorts. */
    void addSilentRunEdges (std::vector<int32_t>& list, const std::vector<std::pair<int32_t, int32_t>>& runs);

    /** Moves a boundary back over a short voiced stretch (1 to 15 frames) that follows an
        unvoiced frame. */
    void pullBackOnsets (std::vector<int32_t>& list, const std::vector<bool>& voiced);

    /** Splits notes at their voicing gaps, or moves a boundary to a gap near it; sorts. */
    void splitAtGaps (std::vector<int32_t>& list, const std::vector<bool>& voiced, const std::vector<float>& framePeak);

    /** First boundary at 0; the last at the curve's last frame (moved there when it lies
        fewer than 18 frames before it, else added). */
    void fixEnds (std::vector<int32_t>& list, int32_t pitchLength);

    /** (s - min) / (max - min) followed by one 0.0; a constant curve gives zeros. */
    std::vector<float> normaliseScore (const std::vector<float>& s);
}

/** What note segmentation gives the result: the boundary frames (neighbouring pairs are the
    notes) and the normalised boundary score with its trailing 0. */
struct NoteSegmentationResult
{
    std::vector<int32_t> boundaries;
    std::vector<float> boundaryScore;
};

struct NoteSegmentationInput
{
    const std::vector<float>& spectralChange;
    const std::vector<float>& levelChange;
    const std::vector<float>& pitch;          // final pitch curve (bins of N)
    const std::vector<bool>& voiced;          // final voiced flags
    const std::vector<float>& framePeak;
    const std::vector<float>& frameLevel;
    const std::vector<bool>& silentFrames;
};

NoteSegmentationResult segmentNotes (const NoteSegmentationInput& input);

} // namespace harlune
