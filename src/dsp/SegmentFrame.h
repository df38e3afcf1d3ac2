#pragma once

#include <cstdint>

namespace harlune
{

class Clip;
class RenderEditor;
class TrackAnalysis;
class TrackPlayer;
struct EngineSet;

/** The parameters with which one hop of a track is rendered, from the edited analysis frame, the
    clip and the side bar.

    Curves of the analysis used here: spacing `rawPitch` (fundamental in bins of the analysis
    frame), source pitch `analysedPitch`, target pitch `pitch`, formant `formantShift`, output
    lengths `frameLengths`, lock bits `voiced`, level gain `muteGain`, edited level `amplitude`
    and source level `analysedAmplitude`; the formant-set flag is `highMeanPitch`, the
    per-channel flag `channelsDiffer` and the high-rate flag `highRate`. */
struct SegmentFrame
{
    int index = 0;
    int hop = 256;                  // analysis hop H in track samples
    double sampleRate = 44100.0;    // the track's render rate: the source's analysis rate
    int variant = 0;                // 0 standard engines, 1 high-rate engines
    bool highRate = false;
    bool doubleLength = false;      // real-time rendering of a high-rate source
    float pitchRatio = 1.0f;        // P, with the main voice pitch
    float editPitchFactor = 1.0f;   // the pitch edit alone, for the harmony voices
    float formantRatio = 1.0f;
    float harmonyFormantBase = 0.0f;
    float spacing = 0.0f;
    float meanSpacing = 0.0f;
    int outputSamples = 256;        // N: output samples of the frame after timing edits and the clip's rate
    int outputLength = 256;         // the engine's output length for N
    float frequencyFactor = 1.0f;   // N / H
    float spacingScale = 1.0f;      // converts spacings into bins at the formant model's rate
    bool lockBit = false;
    bool formantSet = false;
    int count = 256;                // c: the output length the engines deliver now
    bool needs = false;             // the sliders or the frame's timing ask for processing
    float levelStart = 1.0f;        // level factors of frames i - 6 and i - 5 (limited to 20)
    float levelEnd = 1.0f;
};

/** Frame parameters of frame index (0 <= index < frame count). */
SegmentFrame computeSegmentFrame (RenderEditor& editor, const TrackAnalysis& analysis, const Clip& clip, const EngineSet& set,
                                  int index, bool realtime);

/** The 3-frame mean of a curve: frames i, i - 1 and i - 2 as far as they exist. */
float threeFrameMean (const float* curve, int size, int index) noexcept;

/** Whether a hop is output dry or processed, and which cross-fades it gets. */
struct SegmentDecision
{
    bool process = false;
    bool warm = false;
    bool tail = false;
    bool endFade = false;
    bool startFade = false;
    bool used = false;
    bool needs = false;
    bool activeNow = false;     // F(i)
    int inactiveRun = 0;

    bool runsEngines() const noexcept { return process || warm || tail || needs; }
};

/** Decides frame index of the player's hop: near active frames (or while the sliders need it)
    the engines run; after at least 20 inactive frames they warm up over the ten frames before an
    active frame and the output cross-fades to the processed signal there; eight frames after the
    last active frame it cross-fades back to the dry source, once per frame index. Updates the
    player's warm-up count (`frameRunCount`) and last fade-out frame (`lastFrame`). */
SegmentDecision decideSegment (const TrackAnalysis& analysis, TrackPlayer& player, int index, bool needs, bool primeOnly);

} // namespace harlune
