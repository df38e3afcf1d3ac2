#pragma once

#include "dsp/SpectralEngine.h"

#include <atomic>
#include <memory>

namespace harlune
{

/** The two spectral engines (frame 4096, hop 256, 200 bands, spacings 10 to 60) that the edit
    preview of every document borrows, and the busy flag through which one preview at a time
    claims them. The editor registry owns the one object of the process.

    Threads: tryClaim and release on the message thread (a preview's start, stop and
    destruction); the engines are used only by the edit-preview thread of the claiming preview. */
class PreviewEngines
{
public:
    PreviewEngines();

    /** Sets the busy flag; false (and nothing changes) when it was set already. */
    bool tryClaim() noexcept { return ! busy.exchange (true); }
    void release() noexcept { busy = false; }
    bool isBusy() const noexcept { return busy.load(); }

    SpectralEngine& first() noexcept { return *engineA; }
    SpectralEngine& second() noexcept { return *engineB; }

private:
    std::unique_ptr<SpectralEngine> engineA, engineB;
    std::atomic<bool> busy { false };
};

} // namespace harlune
