/*
 * Builds both engines up front with equal layouts, so claiming them constructs nothing.
 */
#include "dsp/PreviewEngines.h"

namespace harlune
{

PreviewEngines::PreviewEngines()
    : engineA (std::make_unique<SpectralEngine> (4096, 256, 200, 10.0f, 60.0f)),
      engineB (std::make_unique<SpectralEngine> (4096, 256, 200, 10.0f, 60.0f))
{
}

} // namespace harlune
