#pragma once

#include "platform/HostDocumentController.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace harlune
{

class ARADocumentController;
class PluginEditor;

/** The roles an instance takes for a host document, as the document controller makes them. The
    renderers play nothing themselves: the instance's audio callback reads their region lists and
    renders through the tracks. They only make sure, as the host hands them regions and
    sequences, that the tracks behind them are ready. The editor view follows the host's
    selection in the window attached to it.

    Threads: made and destroyed on the host's document thread, where their hooks run too. The
    audio callback reads a renderer's lists and uses the playback renderer's block storage, which
    the host never changes while the renderer renders. */
class ARAPlaybackRenderer final : public HostPlaybackRenderer
{
public:
    explicit ARAPlaybackRenderer (ARADocumentController& controller) : documentController (controller) {}

    ARADocumentController& getDocumentController() const noexcept { return documentController; }

    /** Room for one block's regions, grouped by sequence, sized as regions are added so that the
        audio callback never allocates (audio thread only, between region changes). */
    struct BlockGroups
    {
        std::vector<HostPlaybackRegion*> overlapping;
        std::vector<uint64_t> groupKeys;
    };
    BlockGroups& getBlockGroups() noexcept { return blockGroups; }

protected:
    /** The region's track (if its sequence has one) prepares its rendering when it is not bound. */
    void didAddPlaybackRegion (HostPlaybackRegion& region) override;

private:
    ARADocumentController& documentController;
    BlockGroups blockGroups;
};

class ARAEditorRenderer final : public HostEditorRenderer
{
public:
    explicit ARAEditorRenderer (ARADocumentController& controller) : documentController (controller) {}

    ARADocumentController& getDocumentController() const noexcept { return documentController; }

protected:
    /** The renderer's provisional track (made now when there is none) becomes the sequence's
        track, replacing the track the sequence had. */
    void didAddRegionSequence (HostRegionSequence& sequence) override;

private:
    ARADocumentController& documentController;
};

class ARAEditorView final : public HostEditorView
{
public:
    explicit ARAEditorView (ARADocumentController& controller) : documentController (controller) {}

    /** The window that follows this view's selection; none until a window attaches itself. */
    PluginEditor* owningEditor = nullptr;
    juce::String selectionSignature;         // empty until the host selects

    /** Shows the track of the selection in the owning window: the first selected region's, else
        the last effective sequence's, else the sequence shown last. The analysis registry's
        current order index becomes the first effective sequence's, window or not. */
    void applySelection (const HostViewSelection& selection);

    /** The sequence last shown because of a selection (a key for look-ups only); null at start. */
    static const HostRegionSequence* getLastShownSequence() noexcept;

protected:
    /** applySelection, then the selected region (or the region that covers a selected range of
        one sequence) is brought into view; with LUNA a selected range is zoomed to. */
    void doNotifySelection (const HostViewSelection& selection) override;

private:
    /** The window shows the sequence's track, if it has one. */
    void showSequence (const HostRegionSequence* sequence);

    ARADocumentController& documentController;
};

} // namespace harlune
