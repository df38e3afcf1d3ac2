/*
 * Turns the measurements of all frames into one lag per frame, together with the voiced, silent
 * and sibilant frames. choosePitchTrack runs the steps on the shared PitchAnalysisState: voicing
 * and its clean-up, a first pass that scores each candidate from its own features, a second that
 * scores it against first-pass lags up to 300 frames away, then tracks of linked candidates that
 * claim frames, best mean score first. Later steps read what earlier ones wrote, so voicing must
 * be final before context scores and boundaries are computed.
 */
#include "analysis/PitchTrackChooser.h"

#include "analysis/CandidateNetworkWeights.h"
#include "analysis/CurveSmoothing.h"
#include "analysis/ContextNetworkWeights.h"
#include "analysis/VoicingNetworkWeights.h"
#include "platform/VectorClones.h"

#include <algorithm>
#include <cstddef>
#include <array>
#include <cmath>

namespace harlune
{
namespace
{
    // The smallest positive normal float: network outputs at or below it count as no choice.
    constexpr float smallestChoice = 1.1754944e-38f;

    struct CandidateLink
    {
        int32_t next = -1;    // linked candidate of the next frame, -1 for none
        float score = 0.0f;   // the candidate's context score
        bool used = false;
    };

    // A chain over consecutive frames: members[k] belongs to frame startFrame + k. The last member
    // may be one whose score is not part of meanScore, and in the final frame it may be -1.
    struct CandidateTrack
    {
        int32_t startFrame = 0;
        std::vector<int32_t> members;   // candidate index per frame from startFrame on
        float meanScore = 0.0f;
    };

    // Index of the candidate whose bin frequency N / lag is closest to target (first of
    // equal distances).
    size_t nearestByFrequency (const std::vector<LagCandidate>& candidates, float target, float n)
    {
        // The first candidate is read unconditionally, so the list must not be empty; the early
        // return in linkToNextFrame ensures this for the next frame.
        size_t best = 0;
        float bestDistance = std::abs (n / (float) candidates[0].lag - target);
        for (size_t i = 1; i < candidates.size(); ++i)
        {
            const float distance = std::abs (n / (float) candidates[i].lag - target);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }

    thread_local PitchChoiceObserver* currentObserver = nullptr;

    float agreement (float firstPassLag, float lag)
    {
        // Dividing the larger lag by the smaller makes the result symmetric: 100 against 125 gives
        // 0.25 either way, an octave gives 1, and equal lags give 0.
        const float ratio = lag > firstPassLag ? lag / firstPassLag : firstPassLag / lag;
        return std::abs (ratio - 1.0f);
    }
}

namespace pitch_choice
{

// An unvoiced frame closes the run counted before it: with voiced frames 4 to 6, j = 7 finds run =
// 3 and clears them. A run that reaches the last frame is never closed and stays at any length.
void removeShortVoicedRuns (std::vector<bool>& voiced)
{
    size_t run = 0;
    for (size_t j = 0; j < voiced.size(); ++j)
    {
        if (voiced[j])
        {
            ++run;
            continue;
        }
        if (run >= 1 && run <= 3)
            for (size_t k = j - run; k < j; ++k)
                voiced[k] = false;
        run = 0;
    }
}

// Voiced frames break a quiet run, so short voiced runs must be removed first: a blip of 1 to 3
// frames could split a long silence into parts too short to count.
std::vector<bool> findSilentFrames (const std::vector<float>& framePeak, const std::vector<bool>& voiced)
{
    const size_t n = framePeak.size();
    std::vector<bool> silent (n, false);
    size_t runStart = 0;
    size_t run = 0;

    for (size_t j = 0; j < n; ++j)
    {
        const bool quiet = framePeak[j] < 0.004f && ! (j < voiced.size() && voiced[j]);
        if (quiet)
        {
            if (run++ == 0)
                runStart = j;
            continue;
        }
        // Between other frames a quiet run needs 16 frames: 10 to 24 is ignored, 10 to 25 is
        // marked. The run still open at the end is marked below whatever its length.
        if (run >= 16)
            std::fill (silent.begin() + (std::ptrdiff_t) runStart, silent.begin() + (std::ptrdiff_t) j, true);
        run = 0;
    }
    if (run > 0)
        std::fill (silent.begin() + (std::ptrdiff_t) runStart, silent.end(), true);
    return silent;
}

std::vector<FrameRange> findSibilantRanges (const std::vector<float>& framePeak,
                                                               const std::vector<float>& frameLevel,
                                                               const std::vector<bool>& voiced)
{
    const auto n = (int32_t) framePeak.size();
    auto unvoiced = [&] (int32_t j) { return ! voiced[(size_t) j]; };
    auto level = [&] (int32_t j) { return frameLevel[(size_t) j]; };

    std::vector<bool> a ((size_t) n);
    for (int32_t j = 0; j < n; ++j)
        a[(size_t) j] = unvoiced (j) && framePeak[(size_t) j] > 0.002f;

    // Growth along falling levels: backwards from the start of a run, forwards after its end.
    bool before = false;
    // The marks change while this loop reads them: frames added ahead of j are later met as
    // current ones, so growth can resume after their end too.
    for (int32_t j = 0; j < n; ++j)
    {
        const bool current = a[(size_t) j];
        if (current && ! before && j > 0)
        {
            // Only a level strictly below that of the frame after it continues the walk: for
            // levels in proportion 1, 3, 2, 5 with the run starting at the 5, just the 2 is added.
            for (int32_t i = j - 1; i >= 0 && unvoiced (i) && level (i) < level (i + 1); --i)
                a[(size_t) i] = true;
        }
        else if (! current && before)
        {
            // Frame j, the first after the run, is not marked here. Growth begins at j + 1, and
            // the bridging below fills j as a gap of one frame, so bridging has to come after
            // growth.
            if (j + 1 < n && unvoiced (j + 1) && level (j + 1) < level (j))
            {
                a[(size_t) j + 1] = true;
                for (int32_t i = j + 2; i < n && unvoiced (i) && level (i) < level (i - 1); ++i)
                    a[(size_t) i] = true;
            }
        }
        before = current;
    }

    // Gaps of 1 to 4 frames before a sibilant frame are bridged (also at the start).
    for (int32_t j = 0; j < n;)
    {
        if (a[(size_t) j])
        {
            ++j;
            continue;
        }
        int32_t end = j;
        while (end < n && ! a[(size_t) end])
            ++end;
        // Voiced frames inside such a gap are marked too. A gap reaching the last frame stays
        // open.
        if (end < n && end - j <= 4)
            for (int32_t k = j; k < end; ++k)
                a[(size_t) k] = true;
        j = end;
    }

    std::vector<FrameRange> ranges;
    for (int32_t j = 0; j < n;)
    {
        if (! a[(size_t) j])
        {
            ++j;
            continue;
        }
        int32_t end = j;
        while (end + 1 < n && a[(size_t) end + 1])
            ++end;
        // Each range starts one frame before its first mark, so marks 5 to 7 give (4, 7). Bridging
        // leaves at least five unmarked frames between runs, so ranges cannot overlap.
        ranges.push_back ({ std::max (j - 1, 0), end });
        j = end + 1;
    }
    return ranges;
}

std::array<float, contextInputCount> contextInputs (const PitchAnalysisState& state,
                                                    const std::vector<float>& firstPassLags,
                                                    size_t f, size_t j)
{
    constexpr int32_t distances[] = { 20, 40, 80, 150, 300 };
    const auto n = (int32_t) firstPassLags.size();
    const auto frame = (int32_t) f;

    std::array<float, contextInputCount> inputs {};
    const auto& features = state.candidateFeatures[f][j];
    std::copy (features.begin(), features.begin() + candidateFeatureCount, inputs.begin());

    const auto c = (float) state.lagCandidates[f][j].lag;
    size_t next = candidateFeatureCount;
    for (int32_t d : distances)
    {
        // Past either end the end frame is used, voiced or not; an unvoiced frame inside is
        // replaced by the current one. Frame 50 reads frame 0 at distance 80, and at distance 40
        // frame 10, or itself when 10 is unvoiced.
        const int32_t b = frame - d < 0 ? 0 : (state.voiced[(size_t) (frame - d)] ? frame - d : frame);
        const int32_t g = frame + d >= n ? n - 1 : (state.voiced[(size_t) (frame + d)] ? frame + d : frame);
        inputs[next++] = agreement (firstPassLags[(size_t) b], c);
        inputs[next++] = agreement (firstPassLags[(size_t) g], c);
    }
    return inputs;
}

HARLUNE_AVX2_CLONES
std::vector<std::vector<float>> computeContextScores (const PitchAnalysisState& state,
                                                      const std::vector<float>& firstPassLags)
{
    std::vector<std::vector<float>> scores (state.lagCandidates.size());
    for (size_t f = 0; f < state.lagCandidates.size(); ++f)
    {
        const auto count = state.lagCandidates[f].size();
        scores[f].reserve (count);
        for (size_t j = 0; j < count; ++j)
            scores[f].push_back (contextNetworkWeights.evaluate (contextInputs (state, firstPassLags, f, j).data()));
    }
    return scores;
}

// The choice must be mutual, so two candidates never link to the same one. With N = 1000, lags 100
// and 90 (10 and 11.1 bins) both pick a lone 100 in the next frame; it picks the first back, and
// 90 gets -1.
std::vector<int32_t> linkToNextFrame (const std::vector<LagCandidate>& here,
                                      const std::vector<LagCandidate>& next, int32_t frameSize)
{
    const auto n = (float) frameSize;
    std::vector<int32_t> links (here.size(), -1);
    if (next.empty())
        return links;
    for (size_t j = 0; j < here.size(); ++j)
    {
        const auto a = nearestByFrequency (next, n / (float) here[j].lag, n);
        const auto i = nearestByFrequency (here, n / (float) next[a].lag, n);
        if (i == j)
            links[j] = (int32_t) a;
    }
    return links;
}

// chosenPitch comes in with the first-pass lags, and frames that no track claims keep them.
// contextScores must have the shape of the candidate lists.
void claimFramesFromTracks (const PitchAnalysisState& state,
                            const std::vector<std::vector<float>>& contextScores,
                            const std::set<int32_t>& boundaries,
                            std::vector<float>& chosenPitch)
{
    const auto& candidates = state.lagCandidates;
    const auto candidateFrames = (int32_t) candidates.size();
    if (candidateFrames < 2)
        return;

    // The last frame has no links of its own: it can only be the end of a track, never its start.
    const int32_t lastLinked = candidateFrames - 2;

    // Links between mutual nearest neighbours (by bin frequency) of neighbouring frames, one per
    // candidate of the frame, in candidate order.
    std::vector<std::vector<CandidateLink>> links ((size_t) candidateFrames - 1);
    for (int32_t t = 0; t <= lastLinked; ++t)
    {
        const auto next = linkToNextFrame (candidates[(size_t) t], candidates[(size_t) t + 1], state.frameSize);
        auto& frameLinks = links[(size_t) t];
        frameLinks.reserve (next.size());
        for (size_t j = 0; j < next.size(); ++j)
            frameLinks.push_back ({ next[j], contextScores[(size_t) t][j], false });
    }
    const auto linkOf = [&links] (int32_t frame, int32_t candidate) -> CandidateLink*
    {
        auto& frameLinks = links[(size_t) frame];
        return candidate >= 0 && (size_t) candidate < frameLinks.size() ? &frameLinks[(size_t) candidate] : nullptr;
    };

    std::vector<CandidateTrack> tracks;
    // Each frame starts at most one track, from its best candidate not yet used by an earlier
    // track.
    for (int32_t t = 0; t <= lastLinked; ++t)
    {
        auto& frameLinks = links[(size_t) t];
        int32_t best = -1;
        float bestScore = smallestChoice;
        for (size_t j = 0; j < frameLinks.size(); ++j)
            if (! frameLinks[j].used && frameLinks[j].score > bestScore)
            {
                best = (int32_t) j;
                bestScore = frameLinks[j].score;
            }
        if (best < 0)
            continue;

        CandidateTrack track;
        track.startFrame = t;
        track.members.push_back (best);
        float sum = bestScore;
        int32_t count = 1;
        frameLinks[(size_t) best].used = true;
        int32_t x = frameLinks[(size_t) best].next;

        if (x != -1 && t != lastLinked)
        {
            for (int32_t p = t + 1;; ++p)
            {
                // The candidate joins before the checks, so a track stopped at a boundary still
                // covers that frame. Its score stays out of the mean and it is not marked used, so
                // it can start a track of its own.
                track.members.push_back (x);
                auto* entry = linkOf (p, x);
                if (entry == nullptr || entry->used || boundaries.count (p) != 0)
                    break;
                sum += entry->score;
                entry->used = true;
                ++count;
                const int32_t following = entry->next;
                if (p == lastLinked)
                {
                    track.members.push_back (following);
                    break;
                }
                if (linkOf (p + 1, following) == nullptr)
                    break;
                x = following;
            }
        }
        track.meanScore = sum / (float) count;
        tracks.push_back (std::move (track));
    }

    // Stable, so tracks of equal mean keep the order of their start frames and the earlier one
    // claims first.
    std::stable_sort (tracks.begin(), tracks.end(),
                      [] (const CandidateTrack& l, const CandidateTrack& r) { return l.meanScore > r.meanScore; });

    std::vector<bool> claimed (chosenPitch.size(), false);
    for (const auto& track : tracks)
        for (size_t k = 0; k < track.members.size(); ++k)
        {
            const auto f = (size_t) track.startFrame + k;
            if (f >= claimed.size() || claimed[f])
                continue;
            const auto member = track.members[k];
            if (member >= 0 && (size_t) member < candidates[f].size())
                chosenPitch[f] = (float) candidates[f][(size_t) member].lag;
            // A member of -1 claims its frame as well: the lag already there stays, and weaker
            // tracks cannot replace it.
            claimed[f] = true;
        }
}

// noLag is compared exactly, so it must be a value that no measured lag takes. Gaps are filled
// first, or the outlier test would take the marker for a lag.
void fillLagGapsAndOutliers (std::vector<float>& lags, float noLag)
{
    const auto n = (int32_t) lags.size();

    for (int32_t a = 0; a < n;)
    {
        if (lags[(size_t) a] != noLag)
        {
            ++a;
            continue;
        }
        int32_t b = a;
        while (b < n && lags[(size_t) b] == noLag)
            ++b;
        const int32_t next = b;
        if (b >= n)
            b = n - 1;

        // For a gap inside the curve, the frame before it is overwritten too and the frame after
        // it is kept: 100, gap, gap, 120 becomes 110, 110, 110, 120.
        const int32_t k0 = std::max (a, 1) - 1;
        const int32_t e = std::min (b, n - 1);
        const float v = (lags[(size_t) k0] + lags[(size_t) e]) / 2.0f;
        for (int32_t k = k0; k < e; ++k)
            lags[(size_t) k] = v;
        a = next;
    }

    if (n >= 3)
        for (int32_t k = 1; k <= n - 2; ++k)
        {
            // Corrections are made in place, so a replaced lag is the left neighbour in the next
            // test. In 100, 200, 100 the ratio is 2 and the middle becomes 100; a middle of 160
            // stays at 1.6. The inverse ratio catches lags that are too short.
            const float m = (lags[(size_t) k - 1] + lags[(size_t) k + 1]) / 2.0f;
            const float r = lags[(size_t) k] / m;
            if (std::max (r, 1.0f / r) > 1.7f)
                lags[(size_t) k] = m;
        }
}

} // namespace pitch_choice

// Only a pointer is kept, per thread: the observer must outlive this object, and nested scopes
// must end in reverse order on the thread that opened them.
ScopedPitchChoiceObserver::ScopedPitchChoiceObserver (PitchChoiceObserver& observer)
    : previous (currentObserver)
{
    currentObserver = &observer;
}

ScopedPitchChoiceObserver::~ScopedPitchChoiceObserver()
{
    currentObserver = previous;
}

HARLUNE_AVX2_CLONES
void choosePitchTrack (PitchAnalysisState& state, std::set<int32_t>& boundaries)
{
    using namespace pitch_choice;

    state.frameCrossingRate = smoothCurve (state.frameCrossingRate, 30, 0.2f);

    const auto frames = state.voicingFeatures.size();
    state.voicingScore.clear();
    state.voiced.assign (frames, false);
    for (size_t j = 0; j < frames; ++j)
    {
        const auto& v = state.voicingFeatures[j];
        const float inputs[] = { v.peak, v.crossingRate, v.bandRatio, v.minNormalisedDifference, v.spectralPeakRatio };
        const float y = voicingNetworkWeights.evaluate (inputs);
        state.voicingScore.push_back (y);
        state.voiced[j] = y > 0.5f;
    }
    // Only the flags are cleaned; voicingScore keeps the network's output for each frame.
    removeShortVoicedRuns (state.voiced);

    state.silentFrames = findSilentFrames (state.framePeak, state.voiced);
    state.sibilantRanges = findSibilantRanges (state.framePeak, state.frameLevel, state.voiced);

    // First pass: the candidate network's best candidate of each frame.
    const auto noLag = (float) state.maxLag;
    // Frames without a candidate scoring above smallestChoice keep noLag, which marks them as gaps
    // for fillLagGapsAndOutliers.
    std::vector<float> first ((size_t) std::max (state.frameCount, 0), noLag);
    for (size_t f = 0; f < state.lagCandidates.size() && f < first.size(); ++f)
    {
        float best = smallestChoice;
        for (size_t j = 0; j < state.lagCandidates[f].size(); ++j)
        {
            const float y = candidateNetworkWeights.evaluate (state.candidateFeatures[f][j].data());
            if (y > best)
            {
                best = y;
                first[f] = (float) state.lagCandidates[f][j].lag;
            }
        }
    }
    state.chosenPitch = first;

    // The observer has to be called before the features are released and before tracks change
    // chosenPitch.
    if (currentObserver != nullptr)
        currentObserver->decisionInputs (state, first);

    const auto contextScores = computeContextScores (state, first);
    // Nothing reads the candidates' features once they are scored.
    state.candidateFeatures = {};

    // The frame stored is the unvoiced one of each pair: voiced frames 3 to 5 give 2 and 6.
    // Entries the caller already put in the set remain and stop tracks as well.
    for (size_t j = 0; j + 1 < state.voiced.size(); ++j)
        if (state.voiced[j] != state.voiced[j + 1])
            boundaries.insert (state.voiced[j] ? (int32_t) j + 1 : (int32_t) j);

    claimFramesFromTracks (state, contextScores, boundaries, state.chosenPitch);
    fillLagGapsAndOutliers (state.chosenPitch, noLag);

    state.refinedPeriods.assign (state.chosenPitch.size(), {});
}

} // namespace harlune
