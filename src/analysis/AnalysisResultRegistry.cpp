/*
 * Keeps analysis records moving from pending to kept, with shared ownership split between those
 * lists and a per-editor hold made at queueing. Taking a record out of a list leaves the hold
 * alone, and releasing a hold leaves the lists alone, so a record dies only when both are gone.
 * Restored data blocks travel separately: they are added, looked up by key and sequence number,
 * then removed by the address the lookup gave. Everything reaches the one shared instance through
 * a single accessor that asserts the message thread.
 */
#include "analysis/AnalysisResultRegistry.h"

#include "foundation/ThreadRoles.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // Returns the owning pointer by reference so that creation and deletion can replace what it
    // holds; it is null until the first creation and again after deletion.
    std::unique_ptr<AnalysisResultRegistry>& registryInstance()
    {
        HARLUNE_ASSERT_MESSAGE_THREAD;
        static std::unique_ptr<AnalysisResultRegistry> instance;
        return instance;
    }
}

AnalysisResultRegistry* AnalysisResultRegistry::getInstance() noexcept
{
    return registryInstance().get();
}

AnalysisResultRegistry& AnalysisResultRegistry::createInstance()
{
    auto& instance = registryInstance();
    if (instance == nullptr)
        instance = std::make_unique<AnalysisResultRegistry>();
    return *instance;
}

void AnalysisResultRegistry::deleteInstance()
{
    registryInstance().reset();
}

void AnalysisResultRegistry::queueAnalysisResult (uint64_t hostKey, EditorHandle editor, TrackAnalysis* record)
{
    // This starts a new ownership count from a raw pointer, so the caller must not already own the
    // record elsewhere or queue the same pointer twice.
    std::shared_ptr<TrackAnalysis> owned (record);
    pendingRecords.push_back ({ hostKey, editor, owned, -1 });
    // A null record is still listed as pending but gets no editor hold.
    if (owned != nullptr)
        editorHolds.emplace (editor, owned);

    // A kept record of another track's document may be the one that document shows: dropping
    // it from the list frees it only once no editor holds it.
    for (auto i = keptRecords.size(); i-- > 0;)
        if (keptRecords[i].hostKey == hostKey)
            keptRecords.erase (keptRecords.begin() + (std::ptrdiff_t) i);
}

void AnalysisResultRegistry::discardPendingRecord (const TrackAnalysis* record)
{
    // Editor holds stay untouched here, so a record still held by an editor survives until
    // releaseRecord or releaseEditor.
    pendingRecords.erase (std::remove_if (pendingRecords.begin(), pendingRecords.end(),
                                          [record] (const PendingRecord& p) { return p.record.get() == record; }),
                          pendingRecords.end());
}

void AnalysisResultRegistry::releaseRecord (EditorHandle editor, const TrackAnalysis* record)
{
    const auto [first, last] = editorHolds.equal_range (editor);
    // Erasing returns the next entry, which keeps the walk valid while every hold of this record
    // under the editor goes, duplicates included.
    for (auto it = first; it != last;)
        it = it->second.get() == record ? editorHolds.erase (it) : std::next (it);
}

void AnalysisResultRegistry::releaseEditor (EditorHandle editor)
{
    editorHolds.erase (editor);
}

void AnalysisResultRegistry::keepPendingRecords (const std::function<int32_t (EditorHandle)>& regionSequenceOf)
{
    // Moving the pointers leaves emptied entries behind, so the pending list must be cleared
    // afterwards. Without a callback the sequence number is -1.
    for (auto& p : pendingRecords)
        keptRecords.push_back ({ p.hostKey, p.editor, std::move (p.record),
                                 regionSequenceOf != nullptr ? regionSequenceOf (p.editor) : -1, -1 });
    pendingRecords.clear();
}

void AnalysisResultRegistry::keepEditorRecords (EditorHandle editor, int32_t regionSequence)
{
    // Walking backwards keeps the indexes still to visit valid after an erase. It also reverses
    // the order: pending A, B become kept B, A, and keepCopyForClone takes the first kept match,
    // so B would win if both share a key.
    for (auto i = pendingRecords.size(); i-- > 0;)
    {
        auto& p = pendingRecords[i];
        if (p.editor != editor)
            continue;
        // The record is moved out before the erase, because p refers to the element being removed.
        keptRecords.push_back ({ p.hostKey, p.editor, std::move (p.record), regionSequence, -1 });
        pendingRecords.erase (pendingRecords.begin() + (std::ptrdiff_t) i);
    }
}

bool AnalysisResultRegistry::keepCopyForClone (uint64_t originKey, uint64_t cloneKey,
                                               const std::function<bool (EditorHandle)>& isHostTrackEditor)
{
    const TrackAnalysis* origin = nullptr;
    for (const auto& k : keptRecords)
        if (k.hostKey == originKey)
        {
            origin = k.record.get();
            break;
        }

    // Pending records are consulted only when the kept list yielded no record.
    if (origin == nullptr)
    {
        const PendingRecord* first = nullptr;
        const PendingRecord* ofHostTrack = nullptr;
        for (const auto& p : pendingRecords)
        {
            if (p.hostKey != originKey)
                continue;
            // The first match is remembered as a fallback while the scan goes on for an entry of a
            // host track's editor.
            if (first == nullptr)
                first = &p;
            if (isHostTrackEditor != nullptr && isHostTrackEditor (p.editor))
            {
                ofHostTrack = &p;
                break;
            }
        }
        if (const auto* chosen = ofHostTrack != nullptr ? ofHostTrack : first)
            origin = chosen->record.get();
    }

    if (origin == nullptr)
        return false;
    // The clone gets a separate record made by copying, not a second share of the origin's. With
    // no editor to hold it, the kept list is its only owner here.
    keptRecords.push_back ({ cloneKey, nullptr, std::make_shared<TrackAnalysis> (*origin), -1, -1 });
    return true;
}

void AnalysisResultRegistry::removeHostKey (uint64_t hostKey)
{
    // Only the lists are emptied; holds are filed by editor, not by host key, and stay until the
    // editor releases them.
    for (auto i = pendingRecords.size(); i-- > 0;)
        if (pendingRecords[i].hostKey == hostKey)
            pendingRecords.erase (pendingRecords.begin() + (std::ptrdiff_t) i);
    for (auto i = keptRecords.size(); i-- > 0;)
        if (keptRecords[i].hostKey == hostKey)
            keptRecords.erase (keptRecords.begin() + (std::ptrdiff_t) i);
    for (auto i = restoredData.size(); i-- > 0;)
        if (restoredData[i].hostKey == hostKey)
            restoredData.erase (restoredData.begin() + (std::ptrdiff_t) i);
}

void AnalysisResultRegistry::addRestoredData (uint64_t hostKey, int32_t regionSequence, juce::MemoryBlock data)
{
    restoredData.push_back ({ hostKey, regionSequence, std::move (data) });
}

const AnalysisResultRegistry::RestoredData* AnalysisResultRegistry::findRestoredData (uint64_t hostKey,
                                                                                     int32_t regionSequence) const
{
    // Counting comes first because a lone entry matches whatever its number: stored with 5 and
    // asked for 2, it is returned. With entries 5 and 7, asking for 2 gives nullptr. The pointer
    // refers into the list, so it must be used before entries are added or removed.
    const RestoredData* onlyOne = nullptr;
    int count = 0;
    for (const auto& r : restoredData)
    {
        if (r.hostKey != hostKey)
            continue;
        if (++count == 1)
            onlyOne = &r;
    }

    if (count == 1)
        return onlyOne;

    for (const auto& r : restoredData)
        if (r.hostKey == hostKey && r.regionSequence == regionSequence)
            return &r;

    return nullptr;
}

void AnalysisResultRegistry::removeRestoredData (const RestoredData* entry)
{
    for (auto it = restoredData.begin(); it != restoredData.end(); ++it)
    {
        // Entries are matched by address, not content, so a null pointer removes nothing.
        if (&*it == entry)
        {
            restoredData.erase (it);
            return;
        }
    }
}

bool queueAnalysisResult (uint64_t hostKey, AnalysisResultRegistry::EditorHandle editor, TrackAnalysis* record)
{
    auto* registry = AnalysisResultRegistry::getInstance();
    // Returning before the record is wrapped in a shared pointer is what leaves ownership with the
    // caller.
    if (registry == nullptr)
        return false;

    registry->queueAnalysisResult (hostKey, editor, record);
    return true;
}

} // namespace harlune
