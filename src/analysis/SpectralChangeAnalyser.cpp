#include "analysis/SpectralChangeAnalyser.h"

#include "foundation/SignalHelpers.h"
#include "platform/FftSetup.h"
#include "platform/VectorOps.h"

#include <cmath>
#include <stdexcept>

namespace harlune
{

void SpectralChangeAnalyser::Transform::prepare (int n)
{
    length = n;
    setup = FftSetup::forLength (n);
    if (setup == nullptr)
        throw std::invalid_argument ("unsupported frame length");
    for (auto* v : { &windowed, &zeros, &re, &im })
        v->assign ((size_t) n, 0.0f);
    window = makeHannWindow (n, false);
}

void SpectralChangeAnalyser::Transform::run (const float* samples)
{
    vec::multiply (samples, window.data(), windowed.data(), length);
    setup->forward (windowed.data(), zeros.data(), re.data(), im.data());
}

SpectralChangeAnalyser::SpectralChangeAnalyser (const AnalysisParameters& parameters)
    : frameSize (parameters.frameSize),
      shortBinEnd (parameters.highRateMode ? 200 : 100)
{
    longFrame.prepare (parameters.frameSize);
    shortFrame.prepare (parameters.highRateMode ? 2048 : 1024);
}

void SpectralChangeAnalyser::analyseFrame (const float* raw)
{
    longFrame.run (raw + frameSize / 2 - longFrame.length / 2);
    vec::magnitude (longFrame.re.data(), longFrame.im.data(), longFrame.windowed.data(), bandEndBin);
    addFrame (raw, longFrame.windowed.data());
}

void SpectralChangeAnalyser::addFrame (const float* raw, const float* longFrameMagnitudes)
{
    bandSpectra.emplace_back (longFrameMagnitudes + firstBandBin, longFrameMagnitudes + bandEndBin);

    shortFrame.run (raw + frameSize / 2 - shortFrame.length / 2);
    float sum = 0.0f;
    for (int b = shortFirstBin; b < shortBinEnd; ++b)
        sum += std::log10 (std::hypot (shortFrame.re[(size_t) b], shortFrame.im[(size_t) b]) + 0.5f);
    levels.push_back (sum / (float) (shortBinEnd - shortFirstBin) + 0.30103f);
}

} // namespace harlune
