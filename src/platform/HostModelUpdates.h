#pragma once

#include "platform/HostObjects.h"

#include <cstdint>

namespace harlune
{

// Scope flags of a content change: each set bit says that part of the content did NOT change.
namespace HostContentUnchanged
{
    constexpr uint32_t signal = 1u << 0;
    constexpr uint32_t notes = 1u << 1;
    constexpr uint32_t tempo = 1u << 2;
    constexpr uint32_t signatures = 1u << 3;
    constexpr uint32_t tuning = 1u << 4;

    constexpr uint32_t nothingChanged = signal | notes | tempo | signatures | tuning; // 31
    constexpr uint32_t everythingChanged = 0;
}

enum class HostAnalysisProgressState
{
    started,
    updated,
    completed
};

// The host's side of model updates: what the plug-in tells the host about its analyses and about
// content that changed. The host receives these only when it asks for model updates (see
// HostNotificationQueue), on the thread on which it asks.
class HostModelUpdates
{
public:
    virtual ~HostModelUpdates() = default;

    virtual void notifyAudioSourceAnalysisProgress (const HostAudioSource& source,
                                                    HostAnalysisProgressState state, float value) = 0;
    virtual void notifyAudioSourceContentChanged (const HostAudioSource& source, uint32_t unchangedFlags) = 0;
    virtual void notifyAudioModificationContentChanged (const HostAudioModification& modification,
                                                        uint32_t unchangedFlags) = 0;
    virtual void notifyPlaybackRegionContentChanged (const HostPlaybackRegion& region, uint32_t unchangedFlags) = 0;
    virtual void notifyDocumentDataChanged() = 0;
};

} // namespace harlune
