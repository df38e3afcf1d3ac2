#pragma once

#include "dsp/SpectralMath.h"
#include "foundation/VdspFft.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace harlune
{

/** Harmonic analysis and resynthesis of one mono channel of one voice.

    The signal is treated as a sum of harmonics of a known fundamental, given with every frame
    as its spacing: the fundamental frequency in bins of a frameSize-point FFT. Every frame the
    caller makes three calls on the same input frame, in this order:
      1. analyseInputFrame: isolates the fundamental and builds the output fundamental's phase
         trajectory for the frame's output length, pitch ratio and frequency factor;
      2. analyseBands: splits the spectrum into one band per harmonic and keeps each band's
         analytic signal around the frame centre in a three-frame history;
      3. synthesizeFrame: turns the band history into per-harmonic tracks and writes audio.
    Output is delayed: each synthesizeFrame analyses its frame into one slot of a ring of
    slotCount slots and writes the audio of the slot analysed slotCount / 2 + 1 calls earlier.
    The audio written by the call for the frame that starts at input sample p covers input
    samples [p + 1.5 H, p + 2.5 H) when the output length equals the hop H (for frames taken
    every H samples).

    Standard engines: 4096 / 256 / 200 bands; high-rate engines: 8192 / 512 / 400 bands.

    Threads: not synchronised. One thread at a time drives an engine (a render job, segment
    rendering or the edit-preview thread). The trajectory returned by analyseInputFrame may be
    read by the engine of the second channel during the same frame. Everything is allocated in
    the constructor; the per-frame calls allocate nothing (the band edges reuse reserved
    capacity). */
class SpectralEngine
{
public:
    SpectralEngine (int frameSize, int hopSize, int maxBands, float minSpacing, float maxSpacing);
    ~SpectralEngine();

    SpectralEngine (const SpectralEngine&) = delete;
    SpectralEngine& operator= (const SpectralEngine&) = delete;

    /** Sets the number of bands and every band's transform size for spacings in
        [minSpacing, maxSpacing]. Callers follow it with reset(). */
    void setHarmonicFftSizes (float minSpacing, float maxSpacing);

    /** Clears analysis and synthesis state; does nothing when nothing was synthesised since the
        last reset. */
    void reset();

    /** Analyses the fundamental of one frame (frameSize samples, 2 * frameSize with
        doubleLength) and returns the output fundamental's phase trajectory: outputLength + 1
        values, owned by the engine and valid until the next call. outputLength is a multiple
        of the hop and at most frameSize / 4. *alignmentOut receives the alignment offset (in
        output samples) of the slot that this frame's synthesizeFrame outputs. */
    const float* analyseInputFrame (const float* input, int outputLength, bool restartPhase, bool doubleLength,
                                    int* alignmentOut, float spacing, float pitchRatio, float frequencyFactor);

    /** Splits the same frame into harmonic bands and stores them in the history. */
    void analyseBands (const float* input, bool doubleLength, float spacing);

    /** Resynthesises the frame; zeroes 4 * frameSize samples of output and writes outputCount of
        them (the output length given five frames earlier). */
    void synthesizeFrame (float* output, int outputLength, bool formantSet, bool lockAllPhases, int outputCount,
                          float targetSpacing, float pitchRatio, float formantRatio, float frequencyFactor,
                          float spacingScale, float phaseOffset, const float* phaseTrajectory);

    /** Builds the band tracks of the frames analysed so far (the first step of synthesizeFrame)
        ahead of the synthesis, so that other engines that analysed the same frames can read
        them (takeAnalysisOf); this engine's next synthesizeFrame uses them without building
        them again. */
    void prepareBandTracks();

    /** Lets this engine's next frame (its next analyseInputFrame, analyseBands and
        synthesizeFrame) take what source has computed already: the windowed spectrum, when
        source's last frame was the same samples, and the band tracks that source has prepared,
        when source analysed exactly the frames this engine analysed (the same bins, band edges
        and spacings in each of the three frames, and the same band sizes). What does not match
        is computed here, as without the call; nothing else enters either, so the sound is the
        same either way.

        Threads: source must have analysed its frame and prepared its band tracks
        (prepareBandTracks) before this engine's frame starts, and must not analyse, prepare or
        reset again until this engine's synthesizeFrame has returned; its own synthesizeFrame
        may run meanwhile (it reads the prepared tracks too). Harmony voices of one hop share
        the main voice's or one voice's analysis this way. */
    void takeAnalysisOf (const SpectralEngine* source) noexcept { analysisSource = source; }

    /** The five breakpoints of the formant model (frequencies in bins): formantSet picks the
        first of the two models. */
    using FormantBreakpoints = std::array<float, 5>;

    /** The five breakpoints of the formant model for a fundamental x. */
    static FormantBreakpoints buildQuadraticTable (bool formantSet, float x);

    int getFrameSize() const noexcept { return frameSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getMaxBands() const noexcept { return maxBands; }
    int getBandCount() const noexcept { return bandCount; }
    int getSlotCount() const noexcept { return slotCount; }
    /** Transform size of band k (0 <= k < maxBands). */
    int getBandFftSize (int k) const noexcept { return bandFftSizes[(size_t) k]; }

    /** Sets whether band signals come from the direct evaluation of the samples that are used
        (the default) or from the plain inverse transform of each band; both give the same
        values within float rounding. */
    void setUseDirectBandEvaluation (bool shouldUse) noexcept { useDirectBands = shouldUse; }

    /** The band signal of band k in the frame of the last analyseBands (2 L_k complex
        samples), for checks of the band extraction. Computed on demand, valid until the next
        call of any kind on the engine. */
    const float* getLastBandReal (int k) const noexcept;
    const float* getLastBandImag (int k) const noexcept;

    /** The output-rate tracks of harmonic k in a synthesis slot, and the slot that the next
        synthesizeFrame writes, for checks of the synthesis. */
    const float* getPhaseTrack (int k, int slot) const noexcept { return phaseTrack.data() + trackIndex (k, slot); }
    const float* getMagnitudeTrack (int k, int slot) const noexcept { return magnitudeTrack.data() + trackIndex (k, slot); }
    int getCurrentSlot() const noexcept { return currentSlot; }

private:
    friend struct SpectralEngineProbe;

    void computeSpectrum (const float* input, bool doubleLength);
    void bandSignal (const float* binsRe, const float* binsIm, float scale, int lo, int hi, int size, int first, int count,
                     bool addToOutput, float* outRe, float* outIm) const;
    void bandSignalByTransform (const float* binsRe, const float* binsIm, float scale, int lo, int hi, int size, int first, int count,
                                bool addToOutput, float* outRe, float* outIm) const;
    void assembleBand (int band, float* re, float* im);
    void overlapAddHistory (const float* const* re, const float* const* im, int L, float* outRe, float* outIm) const;
    void probeLastBand (int band) const;

    // Synthesis (SpectralEngineSynthesis.cpp): the steps of synthesizeFrame, in their order.
    /** The breakpoints at the input's spacing and, at each, the shift (per bin of the input's
        spacing) that moves them to where the target spacing puts them; none at both ends. */
    struct FormantModel
    {
        FormantBreakpoints breakpoints {};
        std::array<float, 5> shift {};
    };

    /** Where one output harmonic's phase and magnitude come from at the band rate: a band's
        samples times a factor (a null phase is all zeros), or a blend built in scratch. */
    struct HarmonicSource
    {
        int length = 0;                     // band samples
        const float* phase = nullptr;
        const float* magnitude = nullptr;
        float phaseScale = 1.0f;
        float magnitudeScale = 1.0f;
    };

    int buildBandTracks();
    static FormantModel makeFormantModel (bool formantSet, float meanSpacing, float targetSpacing, float spacingScale);
    void prepareBandOneAtErrors (int bands, int outputHops, int errorsPerFrame);
    HarmonicSource chooseHarmonicSource (int k, float kp, int lo, int hi, int nearest, float wLo, float wHi, bool lockAllPhases);
    void writeHarmonicTracks (int k, const HarmonicSource& source, int outputLength, int outputHops, float frequencyFactor);
    void measurePhaseError (int k, float kp, int bands, int outputHops, int errorsPerFrame, const float* phaseTrajectory);
    void accumulatePhaseError (int k, bool renormalise, int errorsPerFrame);
    void clearHarmonicsFrom (int first);
    void writeDelayedSlot (float* output, int outputCount, float phaseOffset);

    /** Whether other analysed the same three frames as this engine, in the same order, into the
        same band layout. */
    bool analysedSameFramesAs (const SpectralEngine& other) const noexcept;
    /** The engine whose band tracks this frame's synthesis reads (this one or a source), with
        the number of bands; builds this engine's own when neither has them for the frame. */
    int chooseBandTracks();

    float formantCorrection (int k, float meanSpacing, float spacingScale, const FormantModel& model) const;
    float bandPhaseAt (int band, float position) const noexcept;

    // Configuration
    int frameSize, hopSize, halfSize, errorStep, errorWindow, ringLength, trackCapacity, slotCount;
    int maxBands;
    int bandCount = 0;
    bool dirty = true;
    int warmUpFrames = 0;
    int renormalisePeriod = 20;
    int renormaliseCounter = 0;
    int currentSlot = 0;
    int ringIndex = 0;
    bool useDirectBands = true;

    // Windows
    std::vector<float> analysisWindow, doubleAnalysisWindow, crossfadeWindow;
    std::map<int, std::vector<float>> bandWindows;

    // Transforms and work arrays
    VdspFft transformN, transform2N;
    std::map<int, VdspFft> bandTransforms;
    std::map<int, std::unique_ptr<spectral::BandTables>> bandTables;
    std::vector<float> inputReal, inputImag, spectrumReal, spectrumImag;
    // The windowed spectrum is kept for the input it was computed from: the analysis calls of
    // one frame share it.
    std::vector<float> spectrumInput;
    int spectrumInputLength = 0;
    float bandScale = 0.0f;
    // Scratch of the plain transform path and of the band probe (used by const accessors).
    mutable std::vector<float> bandSpectrumReal, bandSpectrumImag, bandTimeReal, bandTimeImag;
    mutable std::vector<float> probeReal, probeImag;
    mutable int probedBand = -1;

    std::vector<int> bandFftSizes;
    std::vector<int> bandEdges; // rebuilt per frame, capacity reserved

    // Three-frame history. Bands are kept as the spectrum's scaled bins below halfSize and the
    // frame's band edges: every band sample is used once, by one synthesis, so the band signals
    // are evaluated there, only at the samples that the overlap-add uses. The fundamental is
    // kept as its windowed signal.
    int historySlot = 0;
    std::vector<float> fundamentalReal, fundamentalImag; // 3 x 2H
    std::vector<float> binsReal, binsImag;               // 3 x halfSize
    std::vector<int> edgesOfSlot;                        // 3 x (maxBands + 2)
    int bandsInSlot[3] = {};
    float spacingInSlot[3] = {};

    // Fundamental phase state
    float inputPhaseAnchor = 0.0f, outputPhaseAnchor = 0.0f;
    std::vector<float> fundamentalPhase, inputTrajectory, outputTrajectory;
    std::vector<float> assembledReal, assembledImag; // H + 1

    std::vector<int> alignmentOfSlot;

    // Synthesis state
    std::vector<float> storedPhase;
    std::vector<char> usedBand;
    // The band tracks of the analysed frames: built from the history once per analysed frame
    // (historyVersion counts analyseBands and reset calls, tracksVersion is the count they were
    // built at), and read through bandTracks, this engine or the source it takes them from.
    std::vector<float> bandPhase, bandMagnitude;          // maxBands x (H + 1)
    std::vector<float> bandPeak;                          // maxBands: largest magnitude of the first L samples
    int tracksBands = 0;                                  // bands the tracks were built for
    int64_t historyVersion = 0, tracksVersion = -1;
    const SpectralEngine* analysisSource = nullptr;       // for the next frame only
    const SpectralEngine* bandTracks = this;
    // Tracks of one slot lie together, harmonic after harmonic, at a stride that follows the
    // slot's output length, so that a frame's tracks are one contiguous stretch of memory.
    std::vector<float> phaseTrack, magnitudeTrack;        // slotCount x maxBands x (stride <= trackCapacity rounded up)
    std::vector<int> trackStrideOfSlot;
    size_t trackSlotCapacity = 0;
    std::vector<float> magnitudePair;                     // maxBands x slotCount x 2
    std::vector<float> sinAccumulator, cosAccumulator;    // maxBands
    std::vector<float> sinRing, cosRing;                  // maxBands x ringLength
    std::vector<int> harmonicsInSlot, ringStartOfSlot;
    std::vector<char> lockAllPhasesOfSlot;

    // Synthesis scratch
    std::vector<float> trackPhase, trackMagnitude, doubledPhase, doubledMagnitude; // H + 1 (2H + 2 for doubled)
    std::vector<float> phaseError, errorSin, errorCos, correction, thetaScratch;
    std::vector<float> bandOneAtErrors;                   // band 1's phase at the error positions of a frame

    const float* slotBinsReal (int slot) const noexcept { return binsReal.data() + (size_t) slot * (size_t) halfSize; }
    const float* slotBinsImag (int slot) const noexcept { return binsImag.data() + (size_t) slot * (size_t) halfSize; }
    const int* slotEdges (int slot) const noexcept { return edgesOfSlot.data() + (size_t) slot * (size_t) (maxBands + 2); }
    size_t trackIndex (int harmonic, int slot) const noexcept
    {
        return (size_t) slot * trackSlotCapacity + (size_t) harmonic * (size_t) trackStrideOfSlot[(size_t) slot];
    }
    size_t bandRateIndex (int band) const noexcept { return (size_t) band * (size_t) (hopSize + 1); }
    int bandHop (int band) const noexcept { return hopSize * bandFftSizes[(size_t) band] / frameSize; }
};

} // namespace harlune
