#pragma once

#include "platform/HostArchive.h"
#include "platform/HostAudioAccess.h"
#include "platform/HostContent.h"
#include "platform/HostMusicalContextAccess.h"
#include "platform/HostNotificationQueue.h"
#include "platform/HostObjects.h"
#include "platform/HostPlaybackControl.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace harlune
{

/** The roles a plug-in instance can take for a host document: the renderer that plays the
    document's regions, the renderer that previews edits, and the view that follows the host's
    selection. The document controller makes them (its factories below); the host hands them to
    the instance it binds (HostBoundInstance).

    The host tells each renderer which regions (and, for the editor renderer, which region
    sequences) it is to render, and tells the view what the user selected. A hook runs after each
    addition.

    Threads: the host changes a renderer's lists on its document thread and, as its interface
    requires, never while that renderer renders; the instance's audio callback reads them while
    it renders. The view's selection is given and read on the document thread. */
class HostPlaybackRenderer
{
public:
    virtual ~HostPlaybackRenderer() = default;

    void addPlaybackRegion (HostPlaybackRegion& region);
    void removePlaybackRegion (HostPlaybackRegion& region);
    const std::vector<HostPlaybackRegion*>& getPlaybackRegions() const noexcept { return playbackRegions; }

protected:
    virtual void didAddPlaybackRegion (HostPlaybackRegion&) {}

private:
    std::vector<HostPlaybackRegion*> playbackRegions;
};

class HostEditorRenderer
{
public:
    virtual ~HostEditorRenderer() = default;

    void addPlaybackRegion (HostPlaybackRegion& region);
    void removePlaybackRegion (HostPlaybackRegion& region);
    void addRegionSequence (HostRegionSequence& sequence);
    void removeRegionSequence (HostRegionSequence& sequence);
    const std::vector<HostPlaybackRegion*>& getPlaybackRegions() const noexcept { return playbackRegions; }
    const std::vector<HostRegionSequence*>& getRegionSequences() const noexcept { return regionSequences; }

protected:
    virtual void didAddRegionSequence (HostRegionSequence&) {}

private:
    std::vector<HostPlaybackRegion*> playbackRegions;
    std::vector<HostRegionSequence*> regionSequences;
};

class HostEditorView
{
public:
    virtual ~HostEditorView() = default;

    /** The host's new selection: kept, then the hook. */
    void notifySelection (const HostViewSelection& selection);
    const HostViewSelection& getViewSelection() const noexcept { return currentSelection; }

protected:
    virtual void doNotifySelection (const HostViewSelection&) {}

private:
    HostViewSelection currentSelection;
};

class HostDocumentController;

/** A plug-in instance that a host binds to one of its documents, once and for the instance's
    life, with the roles the document's controller made for it (any may be null). */
class HostBoundInstance
{
public:
    virtual ~HostBoundInstance() = default;

    virtual void bindToHostDocument (HostDocumentController& controller, HostPlaybackRenderer* playbackRenderer,
                                     HostEditorRenderer* editorRenderer, HostEditorView* editorView) = 0;
};

/** The plug-in's side of one host document: the entry points the host calls as it builds and
    edits its document, and the hooks a document controller overrides to follow it.

    The host owns its sources, sequences and regions; the controller owns the modifications (the
    host asks it to make them) and the renderers and views. The entry points keep the document's
    object lists (which regions a sequence or a modification has, which modifications a source
    has) and call the hooks around each change: a "will" hook sees the object as it was and the
    new properties, a "did" hook the object as it is now. Every hook does nothing unless
    overridden.

    Model updates: content changes and the document-data mark are collected in a notification
    queue and reach the host when it next asks (notifyModelUpdates).

    Threads: the host calls the entry points one at a time, all on one thread, the host's document
    thread (the first call fixes it; a call from another thread, or one made from inside a hook,
    is a programming error and asserts). The hooks run on that thread. The document's object lists
    are read on it only. */
class HostDocumentController
{
public:
    /** The host's audio access, model updates and playback controller must outlive the
        controller; any may be null (a host without audio access, one that takes no model updates,
        one whose transport takes no requests). */
    HostDocumentController (HostAudioAccess* audioAccess, HostModelUpdates* modelUpdates,
                            HostPlaybackControl* playbackControl = nullptr);
    virtual ~HostDocumentController();

    //==============================================================================================
    // Entry points: what the host calls

    void beginEditing();
    void endEditing();

    void addAudioSource (HostAudioSource& source);
    void updateAudioSourceProperties (HostAudioSource& source, const HostAudioSourceProperties& newProperties);
    void enableAudioSourceSamplesAccess (HostAudioSource& source, bool enable);
    void deactivateAudioSourceForUndoHistory (HostAudioSource& source, bool deactivate);
    /** The source's modifications must have been destroyed before. */
    void removeAudioSource (HostAudioSource& source);

    /** Makes a modification of the source (through doCreateAudioModification); the controller
        owns it until destroyAudioModification. */
    HostAudioModification& createAudioModification (HostAudioSource& source, const juce::String& persistentId,
                                                    const HostAudioModification* modificationToClone = nullptr);
    void updateAudioModificationProperties (HostAudioModification& modification,
                                            const HostAudioModificationProperties& newProperties);
    void deactivateAudioModificationForUndoHistory (HostAudioModification& modification, bool deactivate);
    /** The modification's regions must have been removed before. */
    void destroyAudioModification (HostAudioModification& modification);

    void addRegionSequence (HostRegionSequence& sequence);
    void updateRegionSequenceProperties (HostRegionSequence& sequence, const HostRegionSequence& newProperties);
    /** The sequence's regions must have been removed before. */
    void removeRegionSequence (HostRegionSequence& sequence);
    /** The host changed the order of its sequences (their order indices came as property updates). */
    void reorderRegionSequences();

    /** The region names its modification and its sequence. */
    void addPlaybackRegion (HostPlaybackRegion& region);
    /** The new properties' modification and sequence are ignored: a region keeps both. */
    void updatePlaybackRegionProperties (HostPlaybackRegion& region, const HostPlaybackRegion& newProperties);
    void removePlaybackRegion (HostPlaybackRegion& region);

    /** The host's musical contexts, and the change of a context's content (tempo entries, bar
        signatures). A context's sequences must have left it before it is removed. */
    void addMusicalContext (HostMusicalContext& context);
    void updateMusicalContextContent (HostMusicalContext& context);
    void removeMusicalContext (HostMusicalContext& context);

    /** What the host asks about the content of its objects (see HostContent.h). A reader the
        plug-in cannot give is null; the host owns and destroys the readers it gets. */
    bool isAudioSourceContentAvailable (const HostAudioSource& source, HostContentType type);
    HostContentGrade getAudioSourceContentGrade (const HostAudioSource& source, HostContentType type);
    std::unique_ptr<HostContentReader> createAudioSourceContentReader (
        HostAudioSource& source, HostContentType type, const std::optional<HostContentTimeRange>& range);
    bool isAudioModificationContentAvailable (const HostAudioModification& modification, HostContentType type);
    HostContentGrade getAudioModificationContentGrade (const HostAudioModification& modification, HostContentType type);
    std::unique_ptr<HostContentReader> createAudioModificationContentReader (
        HostAudioModification& modification, HostContentType type, const std::optional<HostContentTimeRange>& range);
    bool isPlaybackRegionContentAvailable (const HostPlaybackRegion& region, HostContentType type);
    HostContentGrade getPlaybackRegionContentGrade (const HostPlaybackRegion& region, HostContentType type);
    std::unique_ptr<HostContentReader> createPlaybackRegionContentReader (
        HostPlaybackRegion& region, HostContentType type, const std::optional<HostContentTimeRange>& range);
    bool isAudioSourceContentAnalysisIncomplete (const HostAudioSource& source, HostContentType type);
    void requestAudioSourceContentAnalysis (HostAudioSource& source, const std::vector<HostContentType>& types);

    /** The processing algorithms the plug-in offers, and the one a source uses. */
    int32_t getProcessingAlgorithmsCount();
    HostProcessingAlgorithm getProcessingAlgorithmProperties (int32_t index);
    int32_t getProcessingAlgorithmForAudioSource (const HostAudioSource& source);
    void requestProcessingAlgorithmForAudioSource (HostAudioSource& source, int32_t index);

    /** Null filters: see HostStoreFilter and HostRestoreFilter. */
    bool storeObjectsToArchive (HostArchiveWriter& writer, const HostStoreFilter* filter);
    bool restoreObjectsFromArchive (HostArchiveReader& reader, const HostRestoreFilter* filter);

    struct InstanceRoles
    {
        HostPlaybackRenderer* playbackRenderer = nullptr;
        HostEditorRenderer* editorRenderer = nullptr;
        HostEditorView* editorView = nullptr;
    };
    /** Makes the three roles of one instance and binds the instance to this document. */
    InstanceRoles bindInstance (HostBoundInstance& instance);
    /** Destroys the roles of an instance (before the instance goes). */
    void destroyInstanceRoles (const InstanceRoles& roles);

    /** Sends the model updates collected since the last call. */
    void notifyModelUpdates();

    //==============================================================================================
    // What the controller and its tracks read of the document (document thread)

    const std::vector<HostAudioSource*>& getAudioSources() const noexcept { return audioSources; }
    const std::vector<HostRegionSequence*>& getRegionSequences() const noexcept { return regionSequences; }
    std::vector<HostAudioModification*> getAudioModificationsOf (const HostAudioSource& source) const;
    std::vector<HostPlaybackRegion*> getPlaybackRegionsOf (const HostRegionSequence& sequence) const;
    std::vector<HostPlaybackRegion*> getPlaybackRegionsOf (const HostAudioModification& modification) const;

    /** The archived id's object of the current document: through the filter, or without one the
        object that carries that id now. */
    HostAudioSource* getAudioSourceToRestore (const HostRestoreFilter* filter, const juce::String& archivedId) const;
    HostAudioModification* getAudioModificationToRestore (const HostRestoreFilter* filter,
                                                          const juce::String& archivedId) const;

    const std::vector<HostMusicalContext*>& getMusicalContexts() const noexcept { return musicalContexts; }

    /** The host's content access for its musical contexts, given with the document before its
        first edit; null for a host without it. */
    void setMusicalContextAccess (HostMusicalContextAccess* access) noexcept { musicalContextAccess = access; }
    HostMusicalContextAccess* getMusicalContextAccess() const noexcept { return musicalContextAccess; }
    HostAudioAccess* getAudioAccess() const noexcept { return audioAccess; }
    /** The host's transport, given at creation; null when the host offers none. */
    HostPlaybackControl* getPlaybackControl() const noexcept { return playbackControl; }
    HostNotificationQueue& getNotificationQueue() noexcept { return notifications; }

    /** Marks the document data as changed: the host hears it at its next model update. */
    void setDocumentDataChanged() { notifications.postDocumentDataChanged(); }

protected:
    //==============================================================================================
    // Factories

    /** The modification object for the document; the default makes a plain one. The entry point
        fills in the persistent id and the source afterwards. */
    virtual std::unique_ptr<HostAudioModification> doCreateAudioModification (
        HostAudioSource& source, const juce::String& persistentId, const HostAudioModification* modificationToClone);
    virtual std::unique_ptr<HostPlaybackRenderer> doCreatePlaybackRenderer() { return nullptr; }
    virtual void doDestroyPlaybackRenderer (HostPlaybackRenderer*) {}
    virtual std::unique_ptr<HostEditorRenderer> doCreateEditorRenderer() { return nullptr; }
    virtual void doDestroyEditorRenderer (HostEditorRenderer*) {}
    virtual std::unique_ptr<HostEditorView> doCreateEditorView() { return nullptr; }

    //==============================================================================================
    // Hooks

    virtual void willBeginEditing() {}
    virtual void didEndEditing() {}

    virtual void didAddAudioSourceToDocument (HostAudioSource&) {}
    virtual void willUpdateAudioSourceProperties (HostAudioSource&, const HostAudioSourceProperties&) {}
    virtual void willEnableAudioSourceSamplesAccess (HostAudioSource&, bool) {}
    virtual void didEnableAudioSourceSamplesAccess (HostAudioSource&, bool) {}
    virtual void willDeactivateAudioSourceForUndoHistory (HostAudioSource&, bool) {}
    virtual void willRemoveAudioSourceFromDocument (HostAudioSource&) {}

    virtual void didAddAudioModificationToAudioSource (HostAudioModification&) {}
    virtual void willUpdateAudioModificationProperties (HostAudioModification&, const HostAudioModificationProperties&) {}
    virtual void didUpdateAudioModificationProperties (HostAudioModification&) {}
    virtual void willDeactivateAudioModificationForUndoHistory (HostAudioModification&, bool) {}
    virtual void willRemoveAudioModificationFromAudioSource (HostAudioModification&) {}
    virtual void willDestroyAudioModification (HostAudioModification&) {}

    virtual void didAddRegionSequenceToDocument (HostRegionSequence&) {}
    virtual void willUpdateRegionSequenceProperties (HostRegionSequence&, const HostRegionSequence&) {}
    virtual void willRemoveRegionSequenceFromDocument (HostRegionSequence&) {}
    virtual void didReorderRegionSequencesInDocument() {}

    virtual void didAddPlaybackRegionToRegionSequence (HostRegionSequence&, HostPlaybackRegion&) {}
    virtual void willUpdatePlaybackRegionProperties (HostPlaybackRegion&, const HostPlaybackRegion&) {}
    virtual void didUpdatePlaybackRegionProperties (HostPlaybackRegion&) {}
    virtual void willRemovePlaybackRegionFromRegionSequence (HostRegionSequence&, HostPlaybackRegion&) {}
    virtual void willDestroyPlaybackRegion (HostPlaybackRegion&) {}

    virtual void didAddMusicalContextToDocument (HostMusicalContext&) {}
    virtual void doUpdateMusicalContextContent (HostMusicalContext&) {}
    virtual void willRemoveMusicalContextFromDocument (HostMusicalContext&) {}

    // Content: nothing is available, no reader is made, every analysis counts as incomplete.
    virtual bool doIsAudioSourceContentAvailable (const HostAudioSource&, HostContentType) { return false; }
    virtual HostContentGrade doGetAudioSourceContentGrade (const HostAudioSource&, HostContentType)
    {
        return HostContentGrade::detected;
    }
    virtual std::unique_ptr<HostContentReader> doCreateAudioSourceContentReader (
        HostAudioSource&, HostContentType, const std::optional<HostContentTimeRange>&) { return nullptr; }
    virtual bool doIsAudioModificationContentAvailable (const HostAudioModification&, HostContentType) { return false; }
    virtual HostContentGrade doGetAudioModificationContentGrade (const HostAudioModification&, HostContentType)
    {
        return HostContentGrade::detected;
    }
    virtual std::unique_ptr<HostContentReader> doCreateAudioModificationContentReader (
        HostAudioModification&, HostContentType, const std::optional<HostContentTimeRange>&) { return nullptr; }
    virtual bool doIsPlaybackRegionContentAvailable (const HostPlaybackRegion&, HostContentType) { return false; }
    virtual HostContentGrade doGetPlaybackRegionContentGrade (const HostPlaybackRegion&, HostContentType)
    {
        return HostContentGrade::detected;
    }
    virtual std::unique_ptr<HostContentReader> doCreatePlaybackRegionContentReader (
        HostPlaybackRegion&, HostContentType, const std::optional<HostContentTimeRange>&) { return nullptr; }
    virtual bool doIsAudioSourceContentAnalysisIncomplete (const HostAudioSource&, HostContentType) { return true; }
    virtual void doRequestAudioSourceContentAnalysis (HostAudioSource&, const std::vector<HostContentType>&) {}

    virtual int32_t doGetProcessingAlgorithmsCount() { return 0; }
    virtual HostProcessingAlgorithm doGetProcessingAlgorithmProperties (int32_t) { return {}; }
    virtual int32_t doGetProcessingAlgorithmForAudioSource (const HostAudioSource&) { return 0; }
    virtual void doRequestProcessingAlgorithmForAudioSource (HostAudioSource&, int32_t) {}

    virtual bool doStoreObjectsToArchive (HostArchiveWriter&, const HostStoreFilter*) { return true; }
    virtual bool doRestoreObjectsFromArchive (HostArchiveReader&, const HostRestoreFilter*) { return true; }

private:
    class EntryCheck;

    HostAudioAccess* const audioAccess;
    HostPlaybackControl* const playbackControl;
    HostNotificationQueue notifications;

    std::vector<HostAudioSource*> audioSources;
    std::vector<HostRegionSequence*> regionSequences;
    std::vector<HostMusicalContext*> musicalContexts;
    HostMusicalContextAccess* musicalContextAccess = nullptr;
    std::vector<std::unique_ptr<HostAudioModification>> modifications;
    std::vector<HostPlaybackRegion*> regions;
    std::vector<std::unique_ptr<HostPlaybackRenderer>> playbackRenderers;
    std::vector<std::unique_ptr<HostEditorRenderer>> editorRenderers;
    std::vector<std::unique_ptr<HostEditorView>> editorViews;

    juce::Thread::ThreadID documentThread = nullptr;
    bool inEntryPoint = false;
    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE (HostDocumentController)
};

} // namespace harlune
