#include "dsp/RenderScheduling.h"

namespace harlune
{

int64_t scheduleRendering (RenderEditor&)
{
    return 1000;
}

void mixTrackBlock (RenderEditor&, TrackPlayer&, juce::AudioBuffer<float>&, const BackgroundMix&, int) {}

} // namespace harlune
