#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace harlune
{

/** What the intake asks of the editor's side bar: showing the tempo, the detected-scales button
    and the scale selection. The editor passes these on to its side bar; tests use fakes. The
    reference frequency is not asked for here: the side bar writes it into the document
    (`Arrangement::referenceFrequency`).

    Threads: message thread only. */
class IntakeSideBar
{
public:
    virtual ~IntakeSideBar() = default;

    /** Writes the tempo with the format "%.2f" into the tempo field, with change notification. */
    virtual void setBpmText (double beatsPerMinute) = 0;

    /** The selected scale note and scale index as the low and high int32 halves of one value, or
        -1 when no scale is selected (either box shows "-"). */
    virtual int64_t getScale() const = 0;

    /** Selects the root (0 for C to 11 for B) in the scale-note box, with change notification:
        the side bar applies it as if the user had chosen it. */
    virtual void selectScaleRoot (int root) = 0;

    /** Selects the scale (its index in the scale list) in the scale box, with change
        notification. */
    virtual void selectScaleIndex (int scaleIndex) = 0;

    /** Enables the "Show Detected Scales" button, which opens the detected-scales chooser. */
    virtual void enableDetectedScalesButton() = 0;
};

/** Packs a scale note and a scale index as IntakeSideBar::getScale reports them: the root low. */
inline int64_t packScaleSelection (int32_t root, int32_t scaleIndex) noexcept
{
    return (int64_t) (((uint64_t) (uint32_t) scaleIndex << 32) | (uint32_t) root);
}

/** True when a getScale value names a scale: neither the whole value nor either half is -1. */
inline bool isScaleSelected (int64_t packed) noexcept
{
    return packed != -1 && (int32_t) (packed >> 32) != -1 && (int32_t) (packed & 0xffffffff) != -1;
}

} // namespace harlune
