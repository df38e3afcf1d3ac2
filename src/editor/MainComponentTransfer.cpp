// MainComponent: the plug-in own track's transfer recording and the host-range test.

#include "editor/MainComponent.h"

#include "foundation/ThreadRoles.h"

namespace harlune
{

void MainComponent::finishRecording()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    transferRecorder.finish();
}

bool MainComponent::hasProcessingRegionIn (float from, float to, bool& busy) const noexcept
{
    const juce::GenericScopedTryLock<juce::CriticalSection> sl (timingLock);
    busy = ! sl.isLocked();
    if (busy)
        return false;
    for (const auto& [start, end] : processingRegions)
        if (start <= to && from <= end)
            return true;
    return false;
}

} // namespace harlune
