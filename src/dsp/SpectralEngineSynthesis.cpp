/*
 * Turns the band history of the last three analysed frames into audio for one frame. Band tracks
 * (phase and magnitude per input harmonic) come from this engine or a matching source. Each output
 * harmonic then picks or blends bands, is interpolated to output rate into the current slot, and
 * has its phase error logged in a ring of running sums. The audio written is that of an older
 * slot, because its phase correction and level joins also need data from the slots after it. Steps
 * share currentSlot, ringIndex, storedPhase and the scratch arrays, so their order inside the
 * harmonic loop matters.
 */
#include "dsp/SpectralEngine.h"

#include "dsp/SpectralMath.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

// The inner three breakpoints are polynomials in x while the outer two are constants, so only the
// inner ones move with the fundamental. With formantSet false and x = 20 the result is about 0,
// 19.0, 77.5, 189.4 and 263.2. formantCorrection looks for f between neighbouring entries, so it
// depends on them rising.
SpectralEngine::FormantBreakpoints SpectralEngine::buildQuadraticTable (bool formantSet, float x)
{
    const float x2 = x * x;
    if (formantSet)
        return { 0.0f,
                 0.000443f * x2 + 0.94f * x,
                 0.00138f * x2 + 1.305368f * x + 62.627735f,
                 0.000781f * x2 + 0.480854f * x + 210.74284f,
                 320.88446f };

    return { 0.0f,
             0.950027f * x,
             0.004062f * x2 + 1.276786f * x + 50.369762f,
             0.00665f * x2 + 0.18915f * x + 182.94362f,
             263.23663f };
}

// Interpolates the model's shifts linearly at the frequency of input harmonic k. The result is in
// bands, not bins, since makeFormantModel has already divided by the input spacing, so the caller
// can add it straight to k * p. Frequencies beyond either end take the end shift.
float SpectralEngine::formantCorrection (int k, float meanSpacing, float spacingScale, const FormantModel& model) const
{
    const auto& A = model.breakpoints;
    const auto& D = model.shift;
    const float f = meanSpacing * (float) k * spacingScale;
    if (f <= A[0])
        return D[0];
    if (f >= A[4])
        return D[4];
    for (size_t j = 1; j <= 4; ++j)
        if (A[j - 1] <= f && f <= A[j])
        {
            // Two breakpoints may coincide; the lower shift is then returned instead of dividing
            // by zero.
            const float width = A[j] - A[j - 1];
            if (width <= 0.0f)
                return D[j - 1];
            return D[j - 1] + (f - A[j - 1]) * (D[j] - D[j - 1]) / width;
        }
    // Reached when no interval contains f, which includes a NaN f, as it fails every comparison
    // above.
    return 0.0f;
}

float SpectralEngine::bandPhaseAt (int band, float position) const noexcept
{
    // The tracks may belong to the source engine while bandHop below is this engine's; that works
    // because a source is accepted only when its band sizes match.
    const float* phase = bandTracks->bandPhase.data() + bandRateIndex (band);
    const int L = bandHop (band);
    int i = (int) position;
    // A band track holds L + 1 values, so stopping at L - 1 keeps phase[i + 1] inside it. Position
    // L itself gives i = L - 1 and frac = 1, which is exactly the last value.
    i = std::clamp (i, 0, L - 1);
    const float frac = position - (float) i;
    return phase[i] + frac * (phase[i + 1] - phase[i]);
}

//==================================================================================================
void SpectralEngine::synthesizeFrame (float* output, int outputLength, bool formantSet, bool lockAllPhases, int outputCount,
                                      float targetSpacing, float pitchRatio, float formantRatio, float frequencyFactor,
                                      float spacingScale, float phaseOffset, const float* phaseTrajectory)
{
    const int N = frameSize, H = hopSize, E = errorStep;
    const float p = pitchRatio, F = formantRatio;
    // Rounds down to whole hops, so with H = 256 a request for 700 becomes 512 and q below is 2.
    // Later steps rely on outputLength being exactly q * H.
    outputLength = std::clamp (outputLength / H * H, H, N / 4);

    dirty = true;
    std::fill (output, output + 4 * N, 0.0f);

    // Must come before the harmonic loop: it sets bandTracks, which the loop's steps read, and
    // building tracks uses trackMagnitude as scratch, which a blended harmonic later fills.
    const int mb = chooseBandTracks();

    const float meanSpacing = (spacingInSlot[0] + spacingInSlot[1] + spacingInSlot[2]) / 3.0f;
    const int q = outputLength / H;
    const int errorsPerFrame = outputLength / E;

    // Without a usable spacing or any band common to the three frames, the output stays zero and
    // neither the slot nor the error ring advances.
    if (meanSpacing != 0.0f && mb != 0 && std::isfinite (meanSpacing))
    {
        const auto formants = makeFormantModel (formantSet, meanSpacing, targetSpacing, spacingScale);

        // 3. Per output harmonic
        int nOut = 0;
        // The quotient is limited in double before the cast, so a tiny targetSpacing cannot
        // overflow the int. With halfSize 2048 and a spacing of 20 bins, 102 harmonics are tried.
        if (targetSpacing > 0.0f && std::isfinite (targetSpacing))
            nOut = (int) std::min ((double) maxBands, std::floor ((double) halfSize / (double) targetSpacing));
        std::fill (usedBand.begin(), usedBand.end(), 0);

        const bool renormalise = renormaliseCounter >= renormalisePeriod;

        prepareBandOneAtErrors (mb, q, errorsPerFrame);
        // Rounds outputLength + 1 up to a multiple of 16, for example 257 to 272. It has to be
        // stored before any track of this slot is written, because trackIndex uses it, and the
        // delayed output later finds the tracks through the same value.
        trackStrideOfSlot[(size_t) currentSlot] = (outputLength + 1 + 15) / 16 * 16;
        int highest = -1;

        for (int k = 0; k < nOut; ++k)
        {
            const float corr = (p < 1.0f && k > 0) ? formantCorrection (k, meanSpacing, spacingScale, formants) : 0.0f;
            // s is the fractional input band whose level this harmonic takes, while k * p is the
            // frequency it sounds at. With k = 3, p = 1.5 and F = 1, s is 4.5, so bands 4 and 5
            // count half each.
            const float s = (corr + (float) k * p) * F;
            const float loF = std::floor (s), hiF = std::ceil (s);
            // Written as negations so that a NaN s is skipped too, and tested as floats so that a
            // huge value never reaches the int casts.
            if (! (loF >= 0.0f) || ! (hiF < (float) mb))
                continue;
            const int lo = (int) loF, hi = (int) hiF;
            const float wLo = 1.0f - (s - loF), wHi = 1.0f - (hiF - s);
            // A tie goes to the upper band, and band 0 is never the nearest unless s is exactly 0.
            const int nearest = lo == hi ? lo : (lo <= 0 ? hi : (wLo > wHi ? lo : hi));
            if (nearest >= mb)
                continue;

            const float kp = (float) k * p;
            const auto source = chooseHarmonicSource (k, kp, lo, hi, nearest, wLo, wHi, lockAllPhases);
            // Marked only after the source is chosen, so a harmonic sees the bands taken by lower
            // harmonics and not its own claim.
            usedBand[(size_t) nearest] = 1;

            writeHarmonicTracks (k, source, outputLength, q, frequencyFactor);
            measurePhaseError (k, kp, mb, q, errorsPerFrame, phaseTrajectory);
            accumulatePhaseError (k, renormalise, errorsPerFrame);

            highest = k;
        }

        const int nh = highest + 1;
        clearHarmonicsFrom (nh);
        // Runs after this frame's errors are in the ring and before currentSlot moves, since the
        // delayed slot is counted back from currentSlot.
        writeDelayedSlot (output, outputCount, phaseOffset);

        // Slot bookkeeping
        harmonicsInSlot[(size_t) currentSlot] = nh;
        // ringIndex is still where this frame's errors began, so the averaging window straddles
        // the slot's start. The value may be negative; writeDelayedSlot wraps it.
        ringStartOfSlot[(size_t) currentSlot] = ringIndex - errorWindow / 2;
        lockAllPhasesOfSlot[(size_t) currentSlot] = lockAllPhases ? 1 : 0;
        currentSlot = (currentSlot + 1) % slotCount;
        ringIndex = (ringIndex + errorsPerFrame) % ringLength;
    }

    // Renormalisation counter
    if (renormaliseCounter >= 20)
        renormaliseCounter = 0;
    ++renormaliseCounter;
}

// 1. Band tracks
int SpectralEngine::buildBandTracks()
{
    // A band is assembled from all three frames, so only bands present in each of them can be
    // used.
    const int mb = std::min ({ bandsInSlot[0], bandsInSlot[1], bandsInSlot[2] });
    for (int i = 0; i < mb; ++i)
    {
        // The assembled band's real part goes through the magnitude array, its imaginary part
        // through a scratch array.
        float* magnitude = bandMagnitude.data() + bandRateIndex (i);
        assembleBand (i, magnitude, trackMagnitude.data());
        // Works in place: magnitude holds the real part on entry and the magnitude on return. The
        // extra sample at index bandHop (i) is the end point that interpolation up to the frame's
        // edge needs.
        spectral::polar (magnitude, trackMagnitude.data(), bandPhase.data() + bandRateIndex (i), magnitude, bandHop (i) + 1);
        bandPeak[(size_t) i] = spectral::largest (magnitude, bandHop (i));
    }
    tracksBands = mb;
    // Marks the tracks as current; the next analyseBands or reset changes historyVersion and so
    // makes them stale.
    tracksVersion = historyVersion;
    return mb;
}

void SpectralEngine::prepareBandTracks()
{
    if (tracksVersion != historyVersion)
        buildBandTracks();
}

int SpectralEngine::chooseBandTracks()
{
    const auto* source = analysisSource;
    // Cleared before any return, so a source serves one frame even when this engine's own tracks
    // turn out to be usable.
    analysisSource = nullptr;
    bandTracks = this;
    if (tracksVersion == historyVersion)
        return tracksBands;
    // The source's own versions must agree as well, otherwise its tracks would describe an earlier
    // history than the frames being compared.
    if (source != nullptr && source != this && source->tracksVersion == source->historyVersion && analysedSameFramesAs (*source))
    {
        bandTracks = source;
        return source->tracksBands;
    }
    return buildBandTracks();
}

// 2. Formant-model correction
SpectralEngine::FormantModel SpectralEngine::makeFormantModel (bool formantSet, float meanSpacing, float targetSpacing,
                                                              float spacingScale)
{
    const float x1 = meanSpacing * spacingScale, x2 = targetSpacing * spacingScale;
    FormantModel model;
    model.breakpoints = buildQuadraticTable (formantSet, x1);
    const auto target = buildQuadraticTable (formantSet, x2);
    // Dividing by x1 turns a distance in bins into input bands. With formantSet false, x1 = 20 and
    // x2 = 10, the second breakpoint moves from 19.0 to 9.5, a shift of 0.475 band. x1 must not be
    // zero, which the meanSpacing test in synthesizeFrame covers for its factor.
    for (size_t j = 0; j < 5; ++j)
        model.shift[j] = (model.breakpoints[j] - target[j]) / x1;
    model.shift[0] = model.shift[4] = 0.0f;
    return model;
}

// Band 1's phase at the error positions, the same for every harmonic.
void SpectralEngine::prepareBandOneAtErrors (int mb, int q, int errorsPerFrame)
{
    const int H = hopSize, E = errorStep;
    const bool hasBandOne = mb > 1;
    if (hasBandOne)
    {
        // The divisor is the number of output samples per sample of band 1. With H = 256, a band
        // hop of 128 and q = 2 it is 4, so output sample 32 reads band position 8.
        const float positionStepOne = 1.0f / (float) (H / bandHop (1) * q);
        for (int i = 0; i < errorsPerFrame; ++i)
            bandOneAtErrors[(size_t) i] = bandPhaseAt (1, (float) (i * E) * positionStepOne);
    }
    else
        std::fill (bandOneAtErrors.begin(), bandOneAtErrors.begin() + errorsPerFrame, 0.0f);
}

// The harmonic's phase and magnitude at the band's rate, as a band's samples times a factor (a
// null phase is all zeros) or as built in scratch (factor 1).
SpectralEngine::HarmonicSource SpectralEngine::chooseHarmonicSource (int k, float kp, int lo, int hi, int nearest, float wLo,
                                                                    float wHi, bool lockAllPhases)
{
    HarmonicSource source;

    if (lo == hi)
    {
        source.length = bandHop (lo);
        source.magnitude = bandTracks->bandMagnitude.data() + bandRateIndex (lo);
        // Harmonic 0 and band 0 keep a null phase, so the harmonic stays at its stored phase
        // through the frame.
        if (k != 0 && lo != 0)
        {
            source.phase = bandTracks->bandPhase.data() + bandRateIndex (lo);
            // Band lo turns lo times per period of the input fundamental and the output must turn
            // kp times, so the ratio converts one to the other. With k = 4, p = 1.5 and F = 0.5,
            // band 3 supplies the level and its phase is scaled by 6 / 3 = 2.
            source.phaseScale = kp / (float) lo;
        }
    }
    else if (lo == 0)
    {
        // Here hi is 1, so the fundamental's band stands in for both neighbours at its full level,
        // and kp / hi is just kp.
        source.length = bandHop (hi);
        source.magnitude = bandTracks->bandMagnitude.data() + bandRateIndex (hi);
        source.phase = bandTracks->bandPhase.data() + bandRateIndex (hi);
        source.phaseScale = kp;
    }
    else if (k <= 4)
    {
        // Blend of both neighbouring bands.
        const int Llo = bandHop (lo), Lhi = bandHop (hi);
        const float* magLo = bandTracks->bandMagnitude.data() + bandRateIndex (lo);
        const float* phLo = bandTracks->bandPhase.data() + bandRateIndex (lo);
        const float* magHi = bandTracks->bandMagnitude.data() + bandRateIndex (hi);
        const float* phHi = bandTracks->bandPhase.data() + bandRateIndex (hi);
        if (Llo != Lhi)
        {
            // Band lo runs at half the rate of band hi: double it.
            for (int j = 0; j < Llo; ++j)
            {
                doubledMagnitude[(size_t) (2 * j)] = magLo[j];
                doubledMagnitude[(size_t) (2 * j + 1)] = 0.5f * (magLo[j] + magLo[j + 1]);
                doubledPhase[(size_t) (2 * j)] = phLo[j];
                doubledPhase[(size_t) (2 * j + 1)] = 0.5f * (phLo[j] + phLo[j + 1]);
            }
            doubledMagnitude[(size_t) (2 * Llo)] = magLo[Llo];
            doubledPhase[(size_t) (2 * Llo)] = phLo[Llo];
            magLo = doubledMagnitude.data();
            phLo = doubledPhase.data();
        }
        // Each band's phase step is first converted to the output harmonic's frequency, so the two
        // can be averaged below as estimates of the same quantity.
        const float multLo = kp / (float) lo, multHi = kp / (float) hi;
        float* ph = trackPhase.data();
        float* mag = trackMagnitude.data();
        // The blended phase is integrated from where this harmonic ended in the previous frame.
        // writeHarmonicTracks starts from the same stored value.
        ph[0] = storedPhase[(size_t) k];
        for (int j = 0; j < Lhi; ++j)
        {
            const float mLo = wLo * (magLo[j] + magLo[j + 1]) * 0.5f;
            const float mHi = wHi * (magHi[j] + magHi[j + 1]) * 0.5f;
            // The small constant keeps the shares mLo / m and mHi / m finite when both bands are
            // silent; the phase then stands still.
            const float m = mLo + mHi + 1.0e-12f;
            mag[j] = m;
            // The louder band dominates the frequency: with mLo = 0.3 and mHi = 0.1, about three
            // quarters of the step comes from band lo.
            ph[j + 1] = ph[j] + (mLo / m) * (phLo[j + 1] - phLo[j]) * multLo + (mHi / m) * (phHi[j + 1] - phHi[j]) * multHi;
        }
        mag[Lhi] = wHi * magHi[Lhi] + wLo * magLo[Lhi];
        source.length = Lhi;
        source.phase = ph;
        source.magnitude = mag;
    }
    else
    {
        // Nearest band, its level matched to the interpolated neighbours.
        source.phaseScale = kp / (float) nearest;
        float attenuation = 1.0f;
        // When a lower harmonic already took this band, the later one follows the band's own phase
        // at half level. With p = 1 and F = 0.4, harmonics 12 and 13 (s = 4.8 and 5.2) both land
        // on band 5: the first uses scale 12 / 5 = 2.4, the second 1. Harmonic 5 and locked frames
        // are exempt.
        if (k != 5 && ! lockAllPhases && usedBand[(size_t) nearest] != 0)
        {
            source.phaseScale = 1.0f;
            attenuation = 0.5f;
        }
        source.length = bandHop (nearest);
        const float maxLo = bandTracks->bandPeak[(size_t) lo], maxHi = bandTracks->bandPeak[(size_t) hi];
        const float maxNear = nearest == lo ? maxLo : maxHi;
        const float e = std::max (1.0e-7f, 0.01f * maxNear);
        // Brings the nearest band's peak to the value interpolated between both peaks. With peaks
        // 1.0 and 0.5 and weights 0.75 and 0.25, the scale is (0.875 + 0.01) / 1.01, about 0.876.
        // The floor e keeps the divisor positive when the nearest band is silent.
        source.magnitudeScale = (maxLo * wLo + maxHi * wHi + e) / (e + maxNear) * attenuation;
        source.magnitude = bandTracks->bandMagnitude.data() + bandRateIndex (nearest);
        source.phase = bandTracks->bandPhase.data() + bandRateIndex (nearest);
    }

    return source;
}

// 5. Output-rate tracks of the current slot, then 6. the harmonic's phase carried to the next
// frame and the magnitudes at both ends of the slot.
void SpectralEngine::writeHarmonicTracks (int k, const HarmonicSource& source, int outputLength, int q, float frequencyFactor)
{
    const int H = hopSize;
    const float r = frequencyFactor;
    const int Leff = source.length;
    const float* phaseSource = source.phase;
    const float* magnitudeSource = source.magnitude;
    const float phaseScale = source.phaseScale, magnitudeScale = source.magnitudeScale;

    float* phaseOut = phaseTrack.data() + trackIndex (k, currentSlot);
    float* magOut = magnitudeTrack.data() + trackIndex (k, currentSlot);
    const float start = storedPhase[(size_t) k];
    // One band sample per output sample needs no interpolation, so the whole track is scaled in
    // one pass.
    if (outputLength == H && Leff == H)
    {
        spectral::scaleTrack (phaseSource, phaseScale, start, r, magnitudeSource, magnitudeScale, phaseOut, magOut, H + 1);
    }
    else
    {
        const auto phaseAt = [&] (int j) { return phaseSource != nullptr ? phaseSource[j] * phaseScale : 0.0f; };
        const auto magnitudeAt = [&] (int j) { return magnitudeSource[j] * magnitudeScale; };
        // Output samples per band sample, so that Leff * U equals outputLength: with H = 256, Leff
        // = 64 and q = 2, U is 8 and 64 * 8 = 512.
        const int U = H / Leff * q;
        const float invU = 1.0f / (float) U;
        float value = start;
        for (int j = 0; j < Leff; ++j)
        {
            const float magNow = magnitudeAt (j);
            const float magStep = (magnitudeAt (j + 1) - magNow) * invU;
            // Only phase differences are used, so the band's absolute phase does not matter and
            // the track continues from start. The frequency factor scales these steps and leaves
            // the magnitudes alone.
            const float phaseStep = r * (phaseAt (j + 1) - phaseAt (j)) * invU;
            float* mo = magOut + j * U;
            float* po = phaseOut + j * U;
            for (int u = 0; u < U; ++u)
            {
                mo[u] = magNow + (float) u * magStep;
                po[u] = value;
                value += phaseStep;
            }
        }
        // The tracks hold outputLength + 1 values; this last phase is the starting point of the
        // next frame's track.
        phaseOut[outputLength] = value;
        magOut[outputLength] = magnitudeAt (Leff);
    }

    // Wrapping keeps the carried phase small, so float precision does not fade over a long sound,
    // and whole turns are inaudible.
    storedPhase[(size_t) k] = spectral::wrap (phaseOut[outputLength]);
    float* pair = magnitudePair.data() + ((size_t) k * (size_t) slotCount + (size_t) currentSlot) * 2;
    pair[0] = magOut[0];
    pair[1] = magOut[outputLength];
}

// 7. Phase error against the input's harmonic relations, every E output samples
void SpectralEngine::measurePhaseError (int k, float kp, int mb, int q, int errorsPerFrame, const float* phaseTrajectory)
{
    const int H = hopSize, E = errorStep;
    const float* phaseOut = phaseTrack.data() + trackIndex (k, currentSlot);

    // Low harmonics are compared with the input harmonic of the same number, higher ones with the
    // input harmonic nearest in frequency. With p = 1.5, k = 3 refers to band 3 and k = 10 to band
    // 15, limited to the last band available.
    int refBand = k < 7 ? k : (int) std::lround (kp);
    refBand = std::clamp (refBand, 0, mb - 1);
    const int refRate = H / bandHop (refBand) * q; // output samples per band sample
    const float positionStepRef = 1.0f / (float) refRate;
    const float* refPhase = bandTracks->bandPhase.data() + bandRateIndex (refBand);
    const float kf = (float) k, mf = (float) refBand;
    for (int i = 0; i < errorsPerFrame; ++i)
    {
        const int t = i * E;
        // At one output sample per band sample the positions fall on band samples.
        const float phiM = refRate == 1 ? refPhase[t] : bandPhaseAt (refBand, (float) t * positionStepRef);
        // Both brackets are a harmonic's phase relative to its fundamental, input first and output
        // second. If they are 0.5 and 0.2, the error is 0.3, the amount to add to the output phase
        // to restore the input's relation.
        phaseError[(size_t) i] = (phiM - mf * bandOneAtErrors[(size_t) i]) - (phaseOut[t] - kf * phaseTrajectory[t]);
    }
}

// 8. Renormalise the running sums, then 9. accumulate the frame's phase errors into them.
void SpectralEngine::accumulatePhaseError (int k, bool renormalise, int errorsPerFrame)
{
    // The ring stores running sums, so writeDelayedSlot gets the sum over any window by
    // subtracting two entries instead of adding up the window.
    float* sRing = sinRing.data() + (size_t) k * (size_t) ringLength;
    float* cRing = cosRing.data() + (size_t) k * (size_t) ringLength;
    if (renormalise)
    {
        // ringIndex is the next entry to be overwritten, so it holds the oldest sum. Taking it
        // from every entry and from the accumulator leaves all differences unchanged (10, 12, 15
        // becomes 0, 2, 5) while stopping the sums from growing until float precision suffers.
        const float sBase = sRing[ringIndex], cBase = cRing[ringIndex];
        for (int j = 0; j < ringLength; ++j)
        {
            sRing[j] -= sBase;
            cRing[j] -= cBase;
        }
        sinAccumulator[(size_t) k] -= sBase;
        cosAccumulator[(size_t) k] -= cBase;
    }

    spectral::sinCos (phaseError.data(), errorSin.data(), errorCos.data(), errorsPerFrame);
    float sAcc = sinAccumulator[(size_t) k], cAcc = cosAccumulator[(size_t) k];
    int position = ringIndex;
    for (int i = 0; i < errorsPerFrame; ++i)
    {
        sAcc += errorSin[(size_t) i];
        cAcc += errorCos[(size_t) i];
        sRing[position] = sAcc;
        cRing[position] = cAcc;
        if (++position == ringLength)
            position = 0;
    }
    sinAccumulator[(size_t) k] = sAcc;
    cosAccumulator[(size_t) k] = cAcc;
}

// 4. Clear harmonics not synthesised
void SpectralEngine::clearHarmonicsFrom (int first)
{
    for (int k = first; k < maxBands; ++k)
    {
        // Slots are reused, so without this the level joins of the neighbouring slots would read
        // magnitudes left from the slot's previous use.
        float* pair = magnitudePair.data() + ((size_t) k * (size_t) slotCount + (size_t) currentSlot) * 2;
        pair[0] = pair[1] = 0.0f;
    }
}

// 5. Output of the slot analysed slotCount / 2 + 1 frames back
void SpectralEngine::writeDelayedSlot (float* output, int outputCount, float phaseOffset)
{
    const int N = frameSize, H = hopSize, E = errorStep;
    // The extra slotCount makes the negative remainder positive: with 8 slots and currentSlot 2, 2
    // - 5 = -3 becomes slot 5.
    const int os = ((currentSlot - (slotCount / 2 + 1)) % slotCount + slotCount) % slotCount;
    const int prev = (os - 1 + slotCount) % slotCount, next = (os + 1) % slotCount;
    // Whole error steps only, because the correction is filled E samples at a time. A count of
    // zero skips the loop, which also avoids the division by c.
    const int c = std::clamp (outputCount / E * E, 0, N / 4);
    const bool lock = lockAllPhasesOfSlot[(size_t) os] != 0;
    const bool lockPrev = ! lock && lockAllPhasesOfSlot[(size_t) prev] != 0;
    const bool lockNext = ! lock && lockAllPhasesOfSlot[(size_t) next] != 0;
    const int entries = c / E;

    for (int h = 0; c > 0 && h < harmonicsInSlot[(size_t) os]; ++h)
    {
        const float* phaseIn = phaseTrack.data() + trackIndex (h, os);
        const float* magIn = magnitudeTrack.data() + trackIndex (h, os);
        // The first five harmonics are corrected in every slot and the others only in locked
        // slots. Next to a locked slot, the others get a correction weighted by the crossfade
        // window.
        const bool corrected = lock || h < 5;
        const bool faded = ! corrected && (lockPrev || lockNext);
        if (corrected || faded)
        {
            // Circular mean of the phase error over a window centred on each entry.
            const float* sRing = sinRing.data() + (size_t) h * (size_t) ringLength;
            const float* cRing = cosRing.data() + (size_t) h * (size_t) ringLength;
            const int b = ringStartOfSlot[(size_t) os];
            int ib = ((b % ringLength) + ringLength) % ringLength;
            int ia = (((b + errorWindow) % ringLength) + ringLength) % ringLength;
            // One value more than there are steps, so the last step has an end point to
            // interpolate towards.
            for (int j = 0; j <= entries; ++j)
            {
                errorSin[(size_t) j] = sRing[ia] - sRing[ib];
                errorCos[(size_t) j] = cRing[ia] - cRing[ib];
                if (++ia == ringLength) ia = 0;
                if (++ib == ringLength) ib = 0;
            }
            // Taking the angle of the summed sines and cosines averages correctly across the wrap:
            // errors of 3.1 and -3.1 give about pi, where a plain mean would give 0.
            spectral::phase (errorCos.data(), errorSin.data(), thetaScratch.data(), entries + 1);

            const float invE = 1.0f / (float) E;
            for (int j = 0; j < entries; ++j)
            {
                const float theta = thetaScratch[(size_t) j];
                // Wrapping the difference interpolates the short way round: from 3.0 to -3.0 the
                // step covers about 0.28, not -6.
                const float step = spectral::wrap (thetaScratch[(size_t) j + 1] - theta) * invE;
                for (int u = 0; u < E; ++u)
                    correction[(size_t) (E * j + u)] = theta + (float) u * step;
            }

            if (faded)
            {
                if (lockPrev)
                    for (int t = 0; t < H && t < c; ++t)
                        correction[(size_t) t] *= crossfadeWindow[(size_t) (H + t)];
                if (lockNext)
                    for (int t = std::max (0, c - H); t < c; ++t)
                        correction[(size_t) t] *= crossfadeWindow[(size_t) (t - (c - H))];
            }
        }

        // Join the magnitude smoothly to both neighbouring slots.
        const float* pairOs = magnitudePair.data() + ((size_t) h * (size_t) slotCount + (size_t) os) * 2;
        const float pe = magnitudePair[((size_t) h * (size_t) slotCount + (size_t) prev) * 2 + 1];
        const float ns = magnitudePair[((size_t) h * (size_t) slotCount + (size_t) next) * 2];
        // Both slots aim for the mean of their levels at the boundary. If the previous slot ends
        // at 0.6 and this one starts at 1.0, from is -0.2 here and the previous slot's to was
        // +0.2, so both meet at 0.8.
        const float from = (pe + pairOs[0]) * 0.5f - pairOs[0];
        const float to = (ns + pairOs[1]) * 0.5f - pairOs[1];
        const float slope = (to - from) / (float) c;
        spectral::addOscillator (phaseIn, corrected || faded ? correction.data() : nullptr, phaseOffset, magIn, from, slope, output, c);
    }
}

} // namespace harlune
