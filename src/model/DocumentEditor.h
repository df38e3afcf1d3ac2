#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace harlune
{

/** What the document model needs of the editor that owns it. The editor (a higher layer)
    implements this; the model's tests use fakes.

    Threads: every operation is called on the message thread. The document lock is the
    editor's recursive lock that guards the document against the render threads; the model takes
    it around every change that inserts or erases notes, transitions or clips (undo, redo and the
    committing edits). */
class DocumentEditor
{
public:
    virtual ~DocumentEditor() = default;

    /** True when the editor is bound to a host's ARA document. */
    virtual bool isHostBound() const = 0;

    /** The editor's document lock (recursive). */
    virtual juce::CriticalSection& getDocumentLock() = 0;

    /** Marks the document as changed; sourceId -1 stands for every source. */
    virtual void markDocumentChanged (int32_t sourceId, bool notify) = 0;

    /** Brings the clip's track player in line with the clip's times. */
    virtual void syncTrackPlayer (int32_t clipId) = 0;

    /** Replaces the covered-range lists with the given (start, end) pairs in seconds. */
    virtual void setRangeList (const std::vector<std::pair<float, float>>& ranges) = 0;

    /** Asks the menu bar to rebuild its items asynchronously (the Undo and Redo entries). */
    virtual void refreshMenuBar() = 0;
};

} // namespace harlune
