#pragma once

#include "model/TrackAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace harlune
{

/** The process-wide store of the analysis records of host audio modifications, for the host's
    archive: records made or restored since start-up waiting to be archived (pending), records the
    host integration has archived (kept), and serialized records read from the archive waiting for
    the editor of their modification (restored data).

    Ownership: the registry owns every record in its lists. A host-bound document files the same
    record in its source map without owning it, so each queued record is also held for the editor
    that queued it: a record leaves memory only once it is in no list and no editor holds it. The
    editor (or the host integration) calls releaseEditor when the editor's document is gone, and
    releaseRecord when the document drops a record it replaced.

    Threads: message thread only; no lock. */
class AnalysisResultRegistry
{
public:
    /** Identifies an editor (the per-document editor component); never dereferenced here. */
    using EditorHandle = const void*;

    struct PendingRecord
    {
        uint64_t hostKey = 0;
        EditorHandle editor = nullptr;
        std::shared_ptr<TrackAnalysis> record;
        int32_t unused = -1;
    };

    struct RestoredData
    {
        uint64_t hostKey = 0;
        int32_t regionSequence = -1;
        juce::MemoryBlock data;
    };

    struct KeptRecord
    {
        uint64_t hostKey = 0;
        EditorHandle editor = nullptr;
        std::shared_ptr<TrackAnalysis> record;
        int32_t regionSequence = -1;
        int32_t unused = -1;
    };

    AnalysisResultRegistry() = default;
    AnalysisResultRegistry (const AnalysisResultRegistry&) = delete;
    AnalysisResultRegistry& operator= (const AnalysisResultRegistry&) = delete;

    /** The process-wide registry, or nullptr before createInstance / after deleteInstance. */
    static AnalysisResultRegistry* getInstance() noexcept;
    /** Creates the registry when it does not exist yet (start-up). */
    static AnalysisResultRegistry& createInstance();
    /** Deletes the registry with every record and data block it holds (shut-down). */
    static void deleteInstance();

    /** Takes ownership of the record and appends it to the pending records, held for the editor;
        kept records with the same key leave the kept list (and memory, unless an editor still
        holds them). */
    void queueAnalysisResult (uint64_t hostKey, EditorHandle editor, TrackAnalysis* record);

    /** Removes every pending entry of this record (the intake replaces a source's record). */
    void discardPendingRecord (const TrackAnalysis* record);

    /** The editor no longer refers to this record. */
    void releaseRecord (EditorHandle editor, const TrackAnalysis* record);
    /** The editor's document is gone: it refers to none of its records any more. */
    void releaseEditor (EditorHandle editor);

    /** Moves every pending record to the kept records (after it was written to the host archive),
        with the region-sequence number of its editor's track. */
    void keepPendingRecords (const std::function<int32_t (EditorHandle)>& regionSequenceOf);

    //==============================================================================================
    // Host document changes

    /** A host track's region sequence goes: every pending record of the editor moves (last first)
        to the kept records with the sequence's number, so that a later track can take it over. */
    void keepEditorRecords (EditorHandle editor, int32_t regionSequence);

    /** A host modification was cloned from the origin: the origin's record (the first kept one,
        else the first pending one of a host track's editor, else the first pending one) is copied
        and kept for the clone, with no editor and number -1. False when the origin has none. */
    bool keepCopyForClone (uint64_t originKey, uint64_t cloneKey,
                           const std::function<bool (EditorHandle)>& isHostTrackEditor);

    /** A host modification is destroyed: its pending and kept records and its restored data
        leave the lists (each walked last first); a record leaves memory once no editor holds it. */
    void removeHostKey (uint64_t hostKey);

    //==============================================================================================
    // Restored data

    void addRestoredData (uint64_t hostKey, int32_t regionSequence, juce::MemoryBlock data);

    /** The restored data for a track: with several entries for the key the first with the track's
        region-sequence number; a single entry for the key whatever its number; else nullptr. */
    const RestoredData* findRestoredData (uint64_t hostKey, int32_t regionSequence) const;

    /** Removes that entry and frees its data. */
    void removeRestoredData (const RestoredData* entry);

    //==============================================================================================
    const std::vector<PendingRecord>& getPendingRecords() const noexcept { return pendingRecords; }
    const std::vector<RestoredData>& getRestoredData() const noexcept { return restoredData; }
    const std::vector<KeptRecord>& getKeptRecords() const noexcept { return keptRecords; }

    /** Read and set only by the host integration. */
    int32_t flag = 1;
    int32_t selectedRegionSequence = -1;

private:
    std::vector<PendingRecord> pendingRecords;
    std::vector<RestoredData> restoredData;
    std::vector<KeptRecord> keptRecords;
    std::multimap<EditorHandle, std::shared_ptr<TrackAnalysis>> editorHolds;
};

/** Queues with the process-wide registry. Returns false when there is none: the caller then keeps
    ownership of the record. */
bool queueAnalysisResult (uint64_t hostKey, AnalysisResultRegistry::EditorHandle editor, TrackAnalysis* record);

} // namespace harlune
