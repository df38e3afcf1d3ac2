/*
 * Measures how the spectrum changes from frame to frame by two windowed transforms sharing one
 * centre. The long frame's band magnitudes go into the similarity stream, and the short frame
 * gives one log level. Both entry points end in addFrame, so similarity and levels advance
 * together.
 */
#include "analysis/SpectralChangeAnalyser.h"

#include "foundation/SignalHelpers.h"
#include "platform/VectorOps.h"

#include <stdexcept>

namespace harlune
{

void SpectralChangeAnalyser::Transform::prepare (int n)
{
    length = n;
    setup = VdspFft::forLength (n);
    if (! setup.isValid())
        throw std::invalid_argument ("unsupported frame length");
    windowed.assign ((size_t) n, 0.0f);
    for (auto* v : { &re, &im })
        v->assign ((size_t) n / 2 + 1, 0.0f);
    window = makeHannWindow (n, false);
}

void SpectralChangeAnalyser::Transform::run (const float* samples)
{
    vec::multiply (samples, window.data(), windowed.data(), length);
    setup.forwardReal (windowed.data(), re.data(), im.data());
}

// Both modes cover the same share of the spectrum: 200 of 2048 and 100 of 1024 are equal
// fractions.
SpectralChangeAnalyser::SpectralChangeAnalyser (const AnalysisParameters& parameters)
    : frameSize (parameters.frameSize),
      shortBinEnd (parameters.highRateMode ? 200 : 100)
{
    longFrame.prepare (parameters.frameSize);
    shortFrame.prepare (parameters.highRateMode ? 2048 : 1024);
    bandMagnitudes.resize ((size_t) bandEndBin);
    shortLevels.resize ((size_t) shortBinEnd);
}

void SpectralChangeAnalyser::analyseFrame (const float* raw)
{
    longFrame.run (raw + frameSize / 2 - longFrame.length / 2);
    vec::magnitude (longFrame.re.data(), longFrame.im.data(), bandMagnitudes.data(), bandEndBin);
    addFrame (raw, bandMagnitudes.data());
}

void SpectralChangeAnalyser::addFrame (const float* raw, const float* longFrameMagnitudes)
{
    // The stream is built for 180 bins, so it gets a pointer whose element 0 is bin 20.
    similarity.add (longFrameMagnitudes + firstBandBin);

    // Mean of log10 (|X[b]| + 0.5) over the short frame's bins, summed in bin order.
    shortFrame.run (raw + frameSize / 2 - shortFrame.length / 2);
    const int count = shortBinEnd - shortFirstBin;
    float* level = shortLevels.data();
    vec::magnitude (shortFrame.re.data() + shortFirstBin, shortFrame.im.data() + shortFirstBin, level, count);
    vec::addScalar (level, 0.5f, level, count);
    vec::log10 (level, level, count);
    // In silence each bin gives log10 (0.5) = -0.30103, so the added constant puts the level of a
    // silent frame at about 0.
    levels.push_back (vec::sum (level, count) / (float) count + 0.30103f);
}

} // namespace harlune
