#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace harlune
{

// The plain object model of a host document that speaks to us through our host layer: what the
// plug-in reads of the host's audio sources, audio modifications, playback regions, region
// sequences and musical contexts. The host owns these objects; the plug-in holds pointers to
// them while the host reports them alive.
//
// Threads: the properties are written by the host between its document edits and read by the
// plug-in on the host's document thread. Only the sample-access flag of an audio source is read
// from other threads (analysis workers), so it alone is atomic.

struct HostColour
{
    float red = 0.0f;   // 0.0 to 1.0
    float green = 0.0f;
    float blue = 0.0f;
};

/** A host colour as one opaque ARGB value: each component 0 at or below 0.0, 255 at or above
    1.0, else its value times 255 in single precision, rounded to the nearest integer with halves
    to the even neighbour (0.5 gives 128). */
inline uint32_t argbForHostColour (const HostColour& colour) noexcept
{
    auto byteOf = [] (float value) -> uint32_t
    {
        if (value <= 0.0f)
            return 0;
        if (value >= 1.0f)
            return 255;
        return (uint32_t) std::nearbyint (value * 255.0f);   // the default rounding: halves to even
    };
    return 0xFF000000u | (byteOf (colour.red) << 16) | (byteOf (colour.green) << 8) | byteOf (colour.blue);
}

struct HostMusicalContext
{
    juce::String name;
};

struct HostAudioSource
{
    juce::String name;
    juce::String persistentId;
    int64_t sampleCount = 0;
    double sampleRate = 44100.0;
    int channelCount = 1;

    // Set by the host when the plug-in may create audio readers for this source.
    std::atomic<bool> sampleAccessEnabled { false };
};

// The plug-in's document controller makes the modifications of a document it drives, so that it
// can keep more of its own with each (HostDocumentController::doCreateAudioModification).
struct HostAudioModification
{
    HostAudioModification() = default;
    HostAudioModification (const HostAudioModification&) = default;
    HostAudioModification& operator= (const HostAudioModification&) = default;
    virtual ~HostAudioModification() = default;

    juce::String name;
    juce::String persistentId;
    HostAudioSource* audioSource = nullptr;
};

// The properties of an audio source or a modification as the host changes them: a member given
// as nullopt is not part of the update.
struct HostAudioSourceProperties
{
    std::optional<juce::String> name;
    std::optional<juce::String> persistentId;  // absent also when the host's bytes are not valid UTF-8
};

struct HostAudioModificationProperties
{
    std::optional<juce::String> name;
    std::optional<juce::String> persistentId;
};

struct HostRegionSequence
{
    // Absent when the host gave no name or one that is not valid UTF-8 (see hostTextFromUtf8).
    std::optional<juce::String> name;
    int32_t orderIndex = 0;
    std::optional<HostColour> colour;
    HostMusicalContext* musicalContext = nullptr;
};

struct HostPlaybackRegion
{
    HostAudioModification* audioModification = nullptr;
    HostRegionSequence* regionSequence = nullptr;

    // Seconds in the modification's own time and on the host's playback timeline.
    double startInModificationTime = 0.0;
    double durationInModificationTime = 0.0;
    double startInPlaybackTime = 0.0;
    double durationInPlaybackTime = 0.0;

    bool timeStretchEnabled = false;
    bool contentBasedFadeAtHead = false;
    bool contentBasedFadeAtTail = false;
    // Absent when the host gave no name or one that is not valid UTF-8 (see hostTextFromUtf8).
    std::optional<juce::String> name;
};

} // namespace harlune
