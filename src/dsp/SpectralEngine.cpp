/*
 * Splits overlapping input frames into bands around the harmonics of a fundamental and derives the
 * phase path that a shifted output fundamental has to follow. Both analyses read one cached
 * spectrum, so a frame is transformed once even when both run on it. For each frame
 * analyseInputFrame has to come before analyseBands, because both write at historySlot and only
 * analyseBands moves it on. The bins of the last three frames are kept, and band signals are
 * computed from them on demand and overlap-added into one hop around the previous frame's centre.
 * Changes to that history raise historyVersion, which dates the tracks built from it.
 */
#include "dsp/SpectralEngine.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace harlune
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Dividing by n rather than n - 1 makes two copies shifted by n / 2 add up to exactly one, which
// the overlap-add relies on. For n = 4 the values are 0, 0.5, 1, 0.5, and shifted by two they sum
// to 1 everywhere.
std::vector<float> periodicHann (int n)
{
    std::vector<float> w ((size_t) n);
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / n));
    return w;
}

// A power of two has a single bit set, so clearing the lowest one leaves zero: 512 & 511 is 0. The
// n > 0 test is needed because 0 would pass the bit test too.
bool isPowerOfTwo (int n) { return n > 0 && (n & (n - 1)) == 0; }
} // namespace

SpectralEngine::SpectralEngine (int frameSize_, int hopSize_, int maxBands_, float minSpacing, float maxSpacing)
    : frameSize (frameSize_), hopSize (hopSize_), maxBands (maxBands_)
{
    if (frameSize < 512 || ! isPowerOfTwo (frameSize))
        throw std::invalid_argument ("SpectralEngine: frame size must be a power of two of at least 512");
    // The sign test has to stay first, as it keeps a hop of zero away from the modulo.
    if (hopSize <= 0 || (frameSize / 2) % hopSize != 0 || ! isPowerOfTwo (hopSize) || hopSize < 16)
        throw std::invalid_argument ("SpectralEngine: hop size must divide half the frame size");
    if (maxBands < 1)
        throw std::invalid_argument ("SpectralEngine: at least one band is needed");

    halfSize = frameSize / 2;
    // The step grows with the frame, so the error window and ring have the same length at each
    // frame size. For 2048 the step is 4, the window 1024 / 4 = 256 and the ring (1024 + 4096) / 4
    // = 1280.
    errorStep = frameSize / 512;
    errorWindow = halfSize / errorStep;
    ringLength = (halfSize + 2 * frameSize) / errorStep;
    trackCapacity = frameSize / 4 + 1;
    slotCount = halfSize / hopSize + 1;

    const int N = frameSize, H = hopSize;

    analysisWindow = periodicHann (N);
    doubleAnalysisWindow = periodicHann (2 * N);
    crossfadeWindow = periodicHann (2 * H);

    transformN = VdspFft::forLength (N);
    transform2N = VdspFft::forLength (2 * N);
    if (! transformN.isValid() || ! transform2N.isValid())
        throw std::invalid_argument ("SpectralEngine: unsupported frame size");

    // A band of s bins is evaluated with s points per frame, so its hop shrinks in proportion:
    // with N = 2048 and H = 256, s = 256 gives L = 32. Where L comes out as 0 the window stays
    // empty and no table is built.
    for (int s = 32; s <= N; s *= 2)
    {
        const int L = H * s / N;
        bandTransforms[s] = VdspFft::forLength (s);

        std::vector<float> window ((size_t) (2 * L), 0.0f);
        if (L > 0)
        {
            const auto shortHann = periodicHann (2 * L);
            const auto longHann = periodicHann (s);
            // The band signal still carries the long analysis Hann. Dividing by it around the
            // frame's centre and multiplying by a Hann of 2L points leaves windows that sum to one
            // at a hop of L.
            for (int i = 0; i < 2 * L; ++i)
                window[(size_t) i] = shortHann[(size_t) i] / longHann[(size_t) (s / 2 - L + i)];
        }
        if (L > 0)
            bandTables[s] = std::make_unique<spectral::BandTables> (s, s / 2 - L, window);
        bandWindows[s] = std::move (window);
    }

    inputReal.assign ((size_t) (2 * N), 0.0f);
    inputImag.assign ((size_t) (2 * N), 0.0f);
    spectrumReal.assign ((size_t) (2 * N), 0.0f);
    spectrumImag.assign ((size_t) (2 * N), 0.0f);
    bandSpectrumReal.assign ((size_t) N, 0.0f);
    bandSpectrumImag.assign ((size_t) N, 0.0f);
    bandTimeReal.assign ((size_t) N, 0.0f);
    bandTimeImag.assign ((size_t) N, 0.0f);
    spectrumInput.assign ((size_t) (2 * N), 0.0f);
    probeReal.assign ((size_t) (2 * H), 0.0f);
    probeImag.assign ((size_t) (2 * H), 0.0f);

    bandFftSizes.assign ((size_t) maxBands, N);
    // Reserved here so that the push_back calls in analyseBands don't allocate: they add at most
    // maxBands + 1 edges, and clear() keeps the capacity.
    bandEdges.reserve ((size_t) maxBands + 2);

    // Three frames of 2H samples each, indexed by the same slot number as the band bins.
    fundamentalReal.assign ((size_t) (3 * 2 * H), 0.0f);
    fundamentalImag.assign ((size_t) (3 * 2 * H), 0.0f);
    binsReal.assign ((size_t) (3 * halfSize), 0.0f);
    binsImag.assign ((size_t) (3 * halfSize), 0.0f);
    edgesOfSlot.assign ((size_t) (3 * (maxBands + 2)), 0);

    fundamentalPhase.assign ((size_t) (H + 1), 0.0f);
    inputTrajectory.assign ((size_t) (N + 1), 0.0f);
    outputTrajectory.assign ((size_t) (N + 1), 0.0f);
    assembledReal.assign ((size_t) (H + 1), 0.0f);
    assembledImag.assign ((size_t) (H + 1), 0.0f);

    alignmentOfSlot.assign ((size_t) slotCount, 0);

    const auto bandsBySlots = (size_t) maxBands * (size_t) slotCount;
    storedPhase.assign ((size_t) maxBands, 0.0f);
    usedBand.assign ((size_t) maxBands, 0);
    bandPhase.assign ((size_t) maxBands * (size_t) (H + 1), 0.0f);
    bandMagnitude.assign ((size_t) maxBands * (size_t) (H + 1), 0.0f);
    bandPeak.assign ((size_t) maxBands, 0.0f);
    // Each band's track is rounded up to a multiple of 16 floats: for a frame of 2048 the capacity
    // of 513 becomes a stride of 528.
    trackSlotCapacity = (size_t) maxBands * (size_t) ((trackCapacity + 15) / 16 * 16);
    trackStrideOfSlot.assign ((size_t) slotCount, (trackCapacity + 15) / 16 * 16);
    phaseTrack.assign ((size_t) slotCount * trackSlotCapacity, 0.0f);
    magnitudeTrack.assign ((size_t) slotCount * trackSlotCapacity, 0.0f);
    magnitudePair.assign (bandsBySlots * 2, 0.0f);
    sinAccumulator.assign ((size_t) maxBands, 0.0f);
    cosAccumulator.assign ((size_t) maxBands, 0.0f);
    sinRing.assign ((size_t) maxBands * (size_t) ringLength, 0.0f);
    cosRing.assign ((size_t) maxBands * (size_t) ringLength, 0.0f);
    harmonicsInSlot.assign ((size_t) slotCount, 0);
    ringStartOfSlot.assign ((size_t) slotCount, 0);
    lockAllPhasesOfSlot.assign ((size_t) slotCount, 0);

    trackPhase.assign ((size_t) (H + 1), 0.0f);
    trackMagnitude.assign ((size_t) (H + 1), 0.0f);
    doubledPhase.assign ((size_t) (H + 1), 0.0f);
    doubledMagnitude.assign ((size_t) (H + 1), 0.0f);
    phaseError.assign ((size_t) N, 0.0f);
    bandOneAtErrors.assign ((size_t) N, 0.0f);
    errorSin.assign ((size_t) N, 0.0f);
    errorCos.assign ((size_t) N, 0.0f);
    correction.assign ((size_t) N, 0.0f);
    thetaScratch.assign ((size_t) (N + 1), 0.0f);

    setHarmonicFftSizes (minSpacing, maxSpacing);
    // reset() returns at once unless dirty is set, so the flag must be raised first for the start
    // values to be written.
    dirty = true;
    reset();
}

SpectralEngine::~SpectralEngine() = default;

// Sets how many bands may be used, from the smallest spacing, and each band's transform size, from
// the largest. Spacings are in bins. A minSpacing of zero or less puts no limit on the count
// beyond maxBands.
void SpectralEngine::setHarmonicFftSizes (float minSpacing, float maxSpacing)
{
    const double bandsThatFit = minSpacing > 0.0f ? std::floor ((double) halfSize / (double) minSpacing) : (double) maxBands;
    bandCount = (int) std::min ((double) maxBands, std::max (0.0, bandsThatFit));

    for (int k = 0; k < maxBands; ++k)
    {
        // The smallest power of two of at least (2k + 2) * maxSpacing, kept within [64, frameSize].
        const double reach = (2.0 * k + 2.0) * (double) maxSpacing;
        // With maxSpacing = 30, band 0 reaches 60 and gets 64, band 1 reaches 120 and gets 128,
        // and band 4 reaches 300 and gets 512.
        int size = 64;
        while (size < frameSize && (double) size < reach)
            size *= 2;
        bandFftSizes[(size_t) k] = size;
    }
    ++historyVersion;   // band tracks built with the old sizes no longer fit
}

// Clears the band history and phase state. The fundamental's history is left alone because
// warmUpFrames at 0 keeps analyseInputFrame from using it until new frames have replaced it. The
// cached spectrum also stays, since it depends only on the input samples.
void SpectralEngine::reset()
{
    if (! dirty)
        return;

    std::fill (binsReal.begin(), binsReal.end(), 0.0f);
    std::fill (binsImag.begin(), binsImag.end(), 0.0f);
    std::fill (edgesOfSlot.begin(), edgesOfSlot.end(), 0);
    probedBand = -1;
    inputPhaseAnchor = outputPhaseAnchor = 0.0f;
    warmUpFrames = 0;
    renormaliseCounter = 0;
    renormalisePeriod = 20;
    std::fill (std::begin (bandsInSlot), std::end (bandsInSlot), 0);
    std::fill (std::begin (spacingInSlot), std::end (spacingInSlot), 0.0f);

    std::fill (storedPhase.begin(), storedPhase.end(), 0.0f);
    std::fill (sinAccumulator.begin(), sinAccumulator.end(), 0.0f);
    std::fill (cosAccumulator.begin(), cosAccumulator.end(), 0.0f);
    std::fill (phaseTrack.begin(), phaseTrack.end(), 0.0f);
    std::fill (magnitudePair.begin(), magnitudePair.end(), 0.0f);
    std::fill (sinRing.begin(), sinRing.end(), 0.0f);
    std::fill (cosRing.begin(), cosRing.end(), 0.0f);
    std::fill (harmonicsInSlot.begin(), harmonicsInSlot.end(), 0);
    std::fill (ringStartOfSlot.begin(), ringStartOfSlot.end(), 0);
    std::fill (lockAllPhasesOfSlot.begin(), lockAllPhasesOfSlot.end(), 0);
    std::fill (alignmentOfSlot.begin(), alignmentOfSlot.end(), 0);
    currentSlot = 0;
    ringIndex = 0;
    ++historyVersion;   // the history was cleared: tracks built before describe nothing now

    dirty = false;
}

// The pointer leads to one buffer shared by all bands, so asking for another band overwrites the
// values.
const float* SpectralEngine::getLastBandReal (int k) const noexcept
{
    probeLastBand (k);
    return probeReal.data();
}

const float* SpectralEngine::getLastBandImag (int k) const noexcept
{
    probeLastBand (k);
    return probeImag.data();
}

// Recomputes the newest frame's signal of one band unless it is the one already held. Although
// const, it writes the probe buffers, so two threads must not probe the same engine at once.
void SpectralEngine::probeLastBand (int band) const
{
    if (band == probedBand)
        return;
    // historySlot is the slot to be written next, so the newest frame lies one behind it, which
    // modulo 3 is two ahead.
    const int slot = (historySlot + 2) % 3;
    const int L = bandHop (band);
    std::fill (probeReal.begin(), probeReal.end(), 0.0f);
    std::fill (probeImag.begin(), probeImag.end(), 0.0f);
    // A band that the frame didn't have reads as silence. The test also keeps the edge lookup
    // within the edges written for that frame.
    if (band < bandsInSlot[slot])
        bandSignal (slotBinsReal (slot), slotBinsImag (slot), 1.0f, slotEdges (slot)[band], slotEdges (slot)[band + 1],
                    bandFftSizes[(size_t) band], 0, 2 * L, false, probeReal.data(), probeImag.data());
    probedBand = band;
}

//==============================================================================
void SpectralEngine::computeSpectrum (const float* input, bool doubleLength)
{
    const int length = doubleLength ? 2 * frameSize : frameSize;
    // Set before the early returns, so it is right even when the spectrum is reused. Both cases
    // equal 2 / length, which makes up for the negative frequencies the bands leave out.
    bandScale = doubleLength ? 0.5f / (float) halfSize : 1.0f / (float) halfSize;

    // The calls of one frame pass the same input: its spectrum is already there. Another
    // engine's spectrum of the same samples is taken as it is (the same transform of the same
    // windowed samples).
    const auto bytes = sizeof (float) * (size_t) length;
    // The length is compared first, because a frame of N samples may equal the first half of an
    // earlier one of 2N and still need another transform.
    if (length == spectrumInputLength && std::memcmp (spectrumInput.data(), input, bytes) == 0)
        return;
    std::memcpy (spectrumInput.data(), input, bytes);
    spectrumInputLength = length;
    // The hop sizes may differ, as the spectrum doesn't depend on them. The source's buffers are
    // read without a lock, so it must not be analysing at the same time.
    if (const auto* source = analysisSource; source != nullptr && source != this && source->frameSize == frameSize
                                              && source->spectrumInputLength == length
                                              && std::memcmp (source->spectrumInput.data(), input, bytes) == 0)
    {
        std::copy_n (source->spectrumReal.begin(), length, spectrumReal.begin());
        std::copy_n (source->spectrumImag.begin(), length, spectrumImag.begin());
        return;
    }

    const float* window = doubleLength ? doubleAnalysisWindow.data() : analysisWindow.data();
    for (int i = 0; i < length; ++i)
        inputReal[(size_t) i] = input[i] * window[i];
    std::fill (inputImag.begin(), inputImag.begin() + length, 0.0f);

    (doubleLength ? transform2N : transformN).forward (inputReal.data(), inputImag.data(), spectrumReal.data(), spectrumImag.data());
}

void SpectralEngine::bandSignal (const float* binsRe, const float* binsIm, float scale, int lo, int hi, int size, int first, int count,
                                 bool addToOutput, float* outRe, float* outIm) const
{
    // An inverse transform of size `size` takes only the first `size` bins.
    lo = std::clamp (lo, 0, halfSize);
    // std::clamp needs lo to be no greater than the upper limit. This holds for the bands while
    // the spacing stays within the maxSpacing their sizes were chosen for.
    hi = std::clamp (hi, lo, std::min (halfSize, size));

    if (useDirectBands)
        spectral::evaluateBand (*bandTables.at (size), binsRe, binsIm, scale, lo, hi - lo, first, count, addToOutput, outRe, outIm);
    else
        bandSignalByTransform (binsRe, binsIm, scale, lo, hi, size, first, count, addToOutput, outRe, outIm);
}

// Evaluates the band by a full inverse transform and keeps only the requested points. first counts
// from the start of the 2L-point window, so first + count must not exceed 2L. The scratch buffers
// are shared, so calls on one engine can't overlap.
void SpectralEngine::bandSignalByTransform (const float* binsRe, const float* binsIm, float scale, int lo, int hi, int size, int first,
                                            int count, bool addToOutput, float* outRe, float* outIm) const
{
    std::fill (bandSpectrumReal.begin(), bandSpectrumReal.begin() + size, 0.0f);
    std::fill (bandSpectrumImag.begin(), bandSpectrumImag.begin() + size, 0.0f);
    for (int b = lo; b < hi; ++b)
    {
        bandSpectrumReal[(size_t) b] = binsRe[b] * scale;
        bandSpectrumImag[(size_t) b] = binsIm[b] * scale;
    }

    bandTransforms.at (size).inverse (bandSpectrumReal.data(), bandSpectrumImag.data(), bandTimeReal.data(), bandTimeImag.data());

    const int L = hopSize * size / frameSize;
    const float* window = bandWindows.at (size).data();
    // The window is centred on the frame: for size 256 and L = 32 it covers points 96 to 159.
    const int start = size / 2 - L;
    for (int i = 0; i < count; ++i)
    {
        const float re = bandTimeReal[(size_t) (start + first + i)] * window[first + i];
        const float im = bandTimeImag[(size_t) (start + first + i)] * window[first + i];
        outRe[i] = addToOutput ? outRe[i] + re : re;
        outIm[i] = addToOutput ? outIm[i] + im : im;
    }
}

void SpectralEngine::assembleBand (int band, float* re, float* im)
{
    // The overlap-add of the three frames' band signals around the previous frame's centre
    // (see overlapAddHistory), each evaluated only where it is used: the previous frame over
    // its centre hop, the oldest over the first half, the current one over the second half
    // (whose first sample carries the band window's 0).
    const int L = bandHop (band), h = L / 2, size = bandFftSizes[(size_t) band];
    const int cur = (historySlot + 2) % 3, oldest = (cur + 1) % 3, previous = (cur + 2) % 3;
    const auto signal = [&] (int slot, int first, int count, bool addToOutput, float* outRe, float* outIm)
    {
        bandSignal (slotBinsReal (slot), slotBinsImag (slot), 1.0f, slotEdges (slot)[band], slotEdges (slot)[band + 1], size, first, count,
                    addToOutput, outRe, outIm);
    };
    // The previous frame has to come first: it overwrites all L + 1 points, while the other two
    // add to what is there.
    signal (previous, h, L + 1, false, re, im);
    signal (oldest, L + h, h, true, re, im);
    signal (cur, 1, h, true, re + h + 1, im + h + 1);
}

void SpectralEngine::overlapAddHistory (const float* const* re, const float* const* im, int L, float* outRe, float* outIm) const
{
    // re[0] = oldest, re[1] = previous, re[2] = current; each 2L samples centred on its frame.
    const int h = L / 2;
    // For L = 8 the previous frame gives its points 4 to 12, the oldest adds its points 12 to 15
    // to outputs 0 to 3, and the current one adds its points 0 to 4 to outputs 4 to 8. The extra
    // point at L is where the next hop begins.
    for (int i = 0; i <= L; ++i)
    {
        outRe[i] = re[1][h + i];
        outIm[i] = im[1][h + i];
    }
    for (int i = 0; i < h; ++i)
    {
        outRe[i] += re[0][L + h + i];
        outIm[i] += im[0][L + h + i];
    }
    for (int i = 0; i <= h; ++i)
    {
        outRe[h + i] += re[2][i];
        outIm[h + i] += im[2][i];
    }
}

//==============================================================================
const float* SpectralEngine::analyseInputFrame (const float* input, int outputLength, bool restartPhase, bool doubleLength,
                                                int* alignmentOut, float spacing, float pitchRatio, float frequencyFactor)
{
    const int H = hopSize;
    // Rounds down to whole hops, at least one and at most a quarter frame: with H = 256 and a
    // frame of 2048, a request for 600 becomes 512.
    outputLength = std::clamp (outputLength / H * H, H, frameSize / 4);

    computeSpectrum (input, doubleLength);

    const bool validSpacing = spacing > 0.0f && spacing < (float) halfSize;
    // The range runs half a spacing to either side of the fundamental: a spacing of 10 takes bins
    // 5 to 14. An invalid spacing leaves the range empty.
    const int lo = validSpacing ? (int) std::lround (0.5f * spacing) : 0;
    const int hi = validSpacing ? (int) std::lround (1.5f * spacing) : 0;
    float* fundRe = fundamentalReal.data() + (size_t) historySlot * (size_t) (2 * H);
    float* fundIm = fundamentalImag.data() + (size_t) historySlot * (size_t) (2 * H);
    bandSignal (spectrumReal.data(), spectrumImag.data(), bandScale, lo, hi, frameSize, 0, 2 * H, false, fundRe, fundIm);

    // The overlap-add needs three frames, so the first two calls after a reset only store theirs.
    // They return the trajectory buffer as it stands, with an alignment of 0.
    if (warmUpFrames <= 1)
    {
        ++warmUpFrames;
        if (alignmentOut != nullptr)
            *alignmentOut = 0;
        return outputTrajectory.data();
    }

    // Here historySlot is itself the newest frame, because analyseBands has not yet moved it on.
    // assembleBand, which looks back after that step, finds the newest frame at historySlot + 2
    // instead.
    const int cur = historySlot, oldest = (cur + 1) % 3, previous = (cur + 2) % 3;
    const float* re[3] = { fundamentalReal.data() + (size_t) oldest * (size_t) (2 * H),
                           fundamentalReal.data() + (size_t) previous * (size_t) (2 * H),
                           fundamentalReal.data() + (size_t) cur * (size_t) (2 * H) };
    const float* im[3] = { fundamentalImag.data() + (size_t) oldest * (size_t) (2 * H),
                           fundamentalImag.data() + (size_t) previous * (size_t) (2 * H),
                           fundamentalImag.data() + (size_t) cur * (size_t) (2 * H) };
    overlapAddHistory (re, im, H, assembledReal.data(), assembledImag.data());
    spectral::polar (assembledReal.data(), assembledImag.data(), fundamentalPhase.data(), nullptr, H + 1);

    // Stretch the hop's phase to the output length.
    const int q = outputLength / H;
    if (restartPhase)
    {
        // A restart puts both trajectories on the input's phase: the output fundamental then
        // starts exactly in phase with the input one.
        inputPhaseAnchor = fundamentalPhase[0];
        outputPhaseAnchor = fundamentalPhase[0];
    }
    float value = inputPhaseAnchor;
    int index = 0;
    for (int i = 0; i < H; ++i)
    {
        // Each phase step is split into q equal parts, so the stretched hop covers the same total
        // phase in q times as many samples. A step of 0.2 with q = 2 becomes two of 0.1.
        const float step = (fundamentalPhase[(size_t) (i + 1)] - fundamentalPhase[(size_t) i]) / (float) q;
        for (int r = 0; r < q; ++r)
        {
            inputTrajectory[(size_t) index++] = value;
            value += step;
        }
    }
    inputTrajectory[(size_t) outputLength] = value;

    const float factor = pitchRatio * frequencyFactor;
    // Only the advance since the anchor is scaled, so a change of ratio between hops bends the
    // path without a jump. An input advance of 0.6 with a factor of 1.5 moves the output by 0.9.
    for (int j = 0; j <= outputLength; ++j)
        outputTrajectory[(size_t) j] = outputPhaseAnchor + (inputTrajectory[(size_t) j] - inputPhaseAnchor) * factor;

    // Wrapping keeps the values small enough for float precision over long runs. It can't disturb
    // the next hop, which starts from the wrapped input anchor and scales only the difference from
    // it.
    inputPhaseAnchor = spectral::wrap (inputTrajectory[(size_t) outputLength]);
    outputPhaseAnchor = spectral::wrap (outputTrajectory[(size_t) outputLength]);

    // Alignment of the output fundamental against the input one, the shorter way round.
    int offset = 0;
    const float d = spectral::wrap (outputTrajectory[0] - fundamentalPhase[0]);
    const float inc = spectral::wrap (inputTrajectory[1] - inputTrajectory[0]);
    if (inc != 0.0f && std::isfinite (inc) && std::isfinite (d))
    {
        const float period = spectral::twoPi / inc;
        // Dividing by the phase advance per sample turns the phase gap into samples: a gap of 1 at
        // 0.05 per sample is 20. The limit below keeps the rounded value well within int.
        const float e = d / inc;
        const float chosen = std::abs (period - e) < std::abs (e) ? period - e : e;
        if (std::abs (chosen) < 1.0e6f)
            offset = (int) std::lround (chosen);
    }
    alignmentOfSlot[(size_t) currentSlot] = offset;

    if (alignmentOut != nullptr)
    {
        // Reports the alignment stored slotCount / 2 + 1 slots earlier. The remainder of a
        // negative number is negative in C++, hence the added slotCount: with 5 slots and
        // currentSlot 1, -2 becomes slot 3.
        const int outputSlot = ((currentSlot - (slotCount / 2 + 1)) % slotCount + slotCount) % slotCount;
        int reported = alignmentOfSlot[(size_t) outputSlot];
        // Offsets outside -1.5 H to frameSize - 1.5 H are reported as 0. With H = 256 and a frame
        // of 2048 that range is -384 to 1664.
        if (reported < -(H + H / 2) || reported + H + H / 2 > frameSize)
            reported = 0;
        *alignmentOut = reported;
    }

    return outputTrajectory.data();
}

// Stores the frame's bins and band edges in the oldest history slot and then makes the next slot
// the oldest. No band signal is computed here.
void SpectralEngine::analyseBands (const float* input, bool doubleLength, float spacing)
{
    computeSpectrum (input, doubleLength);

    int n = 0;
    if (spacing > 0.0f && std::isfinite (spacing))
        n = (int) std::min ((double) bandCount, std::floor ((double) halfSize / (double) spacing));

    bandEdges.clear();
    bandEdges.push_back (0);
    // Inner edges lie halfway between harmonics. With a spacing of 100, halfSize 1024 and enough
    // bands allowed, n is 10 and the edges are 0, 50, 150 and so on to 850, then 1024. Clamping to
    // the last edge keeps them in order, so a very small spacing gives empty bands. With n below
    // 2, one band covers everything.
    if (n >= 2)
        for (int i = 0; i <= n - 2; ++i)
            bandEdges.push_back (std::clamp ((int) std::lround (((float) i + 0.5f) * spacing), bandEdges.back(), halfSize));
    bandEdges.push_back (halfSize);

    // The bands tile [0, halfSize): keep those bins, scaled, with bin 0's real part halved.
    float* re = binsReal.data() + (size_t) historySlot * (size_t) halfSize;
    float* im = binsImag.data() + (size_t) historySlot * (size_t) halfSize;
    for (int b = 0; b < halfSize; ++b)
    {
        re[b] = spectrumReal[(size_t) b] * bandScale;
        im[b] = spectrumImag[(size_t) b] * bandScale;
    }
    // Bin 0 has no negative-frequency twin, so the doubling contained in bandScale is taken back
    // for it.
    re[0] = spectrumReal[0] * 0.5f * bandScale;
    std::copy (bandEdges.begin(), bandEdges.end(), edgesOfSlot.begin() + (ptrdiff_t) historySlot * (maxBands + 2));

    bandsInSlot[historySlot] = (int) bandEdges.size() - 1;
    spacingInSlot[historySlot] = spacing;
    // Has to follow the writes above, which all address the slot by its old number.
    historySlot = (historySlot + 1) % 3;
    probedBand = -1;
    ++historyVersion;
}

// Tells whether tracks built from the other engine's band history would fit this one. The
// comparison is bit by bit, so 0.0 and -0.0 count as different. Fundamental history and phase
// anchors are not compared, so true says nothing about them.
bool SpectralEngine::analysedSameFramesAs (const SpectralEngine& other) const noexcept
{
    if (frameSize != other.frameSize || hopSize != other.hopSize || maxBands != other.maxBands
        || bandFftSizes != other.bandFftSizes)
        return false;
    // Slot by slot from the oldest frame: the slots' order of age is what the tracks follow.
    for (int age = 0; age < 3; ++age)
    {
        const int mine = (historySlot + age) % 3, theirs = (other.historySlot + age) % 3;
        const int bands = bandsInSlot[mine];
        const auto bytes = sizeof (float) * (size_t) halfSize;
        // The band counts are compared first because they set how many edges are valid to compare.
        if (bands != other.bandsInSlot[theirs] || std::memcmp (&spacingInSlot[mine], &other.spacingInSlot[theirs], sizeof (float)) != 0
            || std::memcmp (slotEdges (mine), other.slotEdges (theirs), sizeof (int) * (size_t) (bands + 1)) != 0
            || std::memcmp (slotBinsReal (mine), other.slotBinsReal (theirs), bytes) != 0
            || std::memcmp (slotBinsImag (mine), other.slotBinsImag (theirs), bytes) != 0)
            return false;
    }
    return true;
}

} // namespace harlune
