#pragma once

#include "model/AnalysisProgressReports.h"
#include "platform/HostDocumentController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <set>

namespace harlune
{

class GlobalPropertiesFile;

/** An empty base: a document's address as the key of what belongs to it. */
struct ProjectIdentifier
{
};

/** The plug-in's side of one host document. While it lives it holds one use of the process-wide
    shared objects and one of the framework's GUI layer; its address is the document's project
    key (its ProjectProperties are registered under it). It follows the host's audio sources and
    modifications: sources wait in the pending set until their analysis starts, a source that goes
    takes its running analysis job with it, a source whose persistent id changes moves its
    analysis to the new id, a cloned modification is given a copy of its origin's analysis, and a
    destroyed modification's analyses leave the analysis-result registry. Editing cycles set the
    undo-history direction that the region-sequence hooks read.

    Threads: made, driven and destroyed on the host's document thread, which acts as the message
    thread (the host's calls arrive holding the message manager's lock where the host's thread is
    not the message thread). Analysis workers report progress through the progress reports. */
class ARADocumentController final : public HostDocumentController,
                                    public ProjectIdentifier
{
public:
    ARADocumentController (HostAudioAccess* audioAccess, HostModelUpdates* modelUpdates);
    ~ARADocumentController() override;

    /** The processing algorithm the host may choose: persistent id and name are the same. */
    struct AlgorithmProperties
    {
        juce::String persistentId, name;
    };

    uint64_t getProjectKey() const noexcept { return (uint64_t) reinterpret_cast<uintptr_t> (this); }
    const AlgorithmProperties& getAlgorithmProperties() const noexcept { return algorithm; }
    GlobalPropertiesFile* getSettings() const noexcept { return settings; }
    /** Identifies this document's analysis jobs to the pitch-track task. */
    AnalysisProgressReports& getProgressReports() noexcept { return progressReports; }

    const std::set<HostAudioSource*>& getPendingSources() const noexcept { return pendingSources; }
    /** 0, -1 (a modification was deactivated for the undo history) or +1 (reactivated). */
    int32_t getUndoHistoryDirection() const noexcept { return undoHistoryDirection; }

protected:
    std::unique_ptr<HostAudioModification> doCreateAudioModification (
        HostAudioSource& source, const juce::String& persistentId, const HostAudioModification* modificationToClone) override;

    std::unique_ptr<HostPlaybackRenderer> doCreatePlaybackRenderer() override;
    std::unique_ptr<HostEditorRenderer> doCreateEditorRenderer() override;
    std::unique_ptr<HostEditorView> doCreateEditorView() override;

    void willBeginEditing() override;
    void didAddAudioSourceToDocument (HostAudioSource& source) override;
    void willUpdateAudioSourceProperties (HostAudioSource& source, const HostAudioSourceProperties& newProperties) override;
    void willRemoveAudioSourceFromDocument (HostAudioSource& source) override;
    void willDeactivateAudioSourceForUndoHistory (HostAudioSource& source, bool deactivate) override;
    void willDeactivateAudioModificationForUndoHistory (HostAudioModification& modification, bool deactivate) override;
    void willDestroyAudioModification (HostAudioModification& modification) override;

    // The host's archive (ARADocumentControllerArchive.cpp). Until the document has tracks, a
    // modification's analyses are those the analysis-result registry keeps for it, and restored
    // ones wait in the registry for their track.
    bool doStoreObjectsToArchive (HostArchiveWriter& writer, const HostStoreFilter* filter) override;
    bool doRestoreObjectsFromArchive (HostArchiveReader& reader, const HostRestoreFilter* filter) override;

private:
    // The framework's GUI layer, counted across the module: the first holder brings it up, the
    // last takes it down (shared with the plug-in wrapper and every processor).
    juce::ScopedJuceInitialiser_GUI guiLayer;
    // Declared before the members that need the shared objects, so it is released after them.
    struct SharedObjectsUse
    {
        SharedObjectsUse();
        ~SharedObjectsUse();
    } sharedObjects;

    GlobalPropertiesFile* settings = nullptr;
    AlgorithmProperties algorithm;
    std::set<HostAudioSource*> pendingSources;
    AnalysisProgressReports progressReports;
    int32_t undoHistoryDirection = 0;

    JUCE_DECLARE_NON_COPYABLE (ARADocumentController)
};

} // namespace harlune
