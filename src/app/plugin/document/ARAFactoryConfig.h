#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace harlune
{

class ARADocumentController;
class HostAudioAccess;
class HostModelUpdates;
class HostPlaybackControl;

/** What the plug-in answers a host that asks its document-controller factory who it is and what
    it does, and the factory's create and destroy calls. */
struct ARAFactoryConfig
{
    static constexpr int32_t lowestSupportedApiGeneration = 3;
    static constexpr int32_t highestSupportedApiGeneration = 5;
    static constexpr const char* factoryId = "com.harlune.harlune.arafactory";
    static constexpr const char* plugInName = "Harlune";
    static constexpr const char* manufacturerName = "Harlune";
    /** The maker's web address: the program has none (its documentation is the README shipped
        with it), so the host is given an empty one rather than an address nobody keeps. */
    static constexpr const char* informationUrl = "";
    static constexpr const char* version = "1.0.8";
    static constexpr const char* documentArchiveId = "com.harlune.harlune.aradocumentarchive.version1";
    /** The archives this version reads: its own only. */
    static constexpr const char* compatibleDocumentArchiveIds[] { documentArchiveId };
    /** The content the plug-in can analyse: notes. */
    static constexpr int32_t analysableContentTypes[] { 10 };
    /** Time-stretch only. */
    static constexpr uint32_t supportedPlaybackTransformationFlags = 1;
    static constexpr bool storesAudioFileChunks = false;

    /** The factory's create call: one controller per host document, with the host's interfaces
        (any may be null; a null playback controller leaves every transport request undone). */
    static ARADocumentController* createDocumentController (HostAudioAccess* audioAccess, HostModelUpdates* modelUpdates,
                                                            HostPlaybackControl* playbackControl = nullptr);
    /** The factory's destroy call. */
    static void destroyDocumentController (ARADocumentController* controller);
};

} // namespace harlune
