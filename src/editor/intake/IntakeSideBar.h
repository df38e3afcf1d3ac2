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

    /** The selected scale note and scale as the high and low int32 halves of one value, or -1
        when no scale is selected (the scale field shows "-"). */
    virtual int64_t getScale() const = 0;

    /** Selects the scale-note combo box item with this id (root + 1), with change notification:
        the side bar applies it as if the user had chosen it. */
    virtual void selectScaleNoteItem (int itemId) = 0;

    /** Selects the scale combo box item with this id (scale index + 1), with change
        notification. */
    virtual void selectScaleItem (int itemId) = 0;

    /** Enables the "Show Detected Scales" button, which opens the detected-scales chooser. */
    virtual void enableDetectedScalesButton() = 0;
};

/** Packs a scale note and a scale index as IntakeSideBar::getScale reports them. */
inline int64_t packScaleSelection (int32_t root, int32_t scaleIndex) noexcept
{
    return (int64_t) (((uint64_t) (uint32_t) root << 32) | (uint32_t) scaleIndex);
}

/** True when a getScale value names a scale: neither the whole value nor either half is -1. */
inline bool isScaleSelected (int64_t packed) noexcept
{
    return packed != -1 && (int32_t) (packed >> 32) != -1 && (int32_t) (packed & 0xffffffff) != -1;
}

} // namespace harlune
