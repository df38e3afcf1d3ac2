#pragma once

#include "platform/HostObjects.h"

namespace harlune
{

/** A host audio modification as the document controller makes it: with the modification the
    host cloned it from (null when it is no clone), so that a track can take the origin's
    analysis over instead of analysing again. The track clears the origin once it has looked.

    Threads: the host's document thread. */
struct ARAAudioModification final : HostAudioModification
{
    const HostAudioModification* cloneOrigin = nullptr;
};

} // namespace harlune
