/*
 * Keeps the plug-in's picture of the host's document and turns the host's calls into hooks that a
 * subclass can fill in. An entry point marks itself with EntryCheck, then updates the object or
 * list concerned, with hooks placed before or after the change so that they see a known state.
 * Sources, sequences, regions and musical contexts belong to the host and are held as plain
 * pointers, while modifications, renderers and editor views are owned here. Dependants go first:
 * regions before their sequence or modification, modifications before their source. The lookups
 * take no EntryCheck, so hooks may use them.
 */
#include "platform/HostDocumentController.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // Drops each entry equal to value and keeps the order of the rest: {a, b, a} without a becomes
    // {b}. The object itself is not deleted, and a value that is not in the list changes nothing.
    template <typename T>
    void eraseValue (std::vector<T*>& values, const T* value)
    {
        values.erase (std::remove (values.begin(), values.end(), value), values.end());
    }

    // Moves ownership of one object out of the list and closes the gap. The caller decides when
    // the object dies: a result kept in a local lives to the end of the scope, a discarded one is
    // destroyed at the end of that statement. An object that is not in the list gives null and
    // leaves the list as it was.
    template <typename T>
    std::unique_ptr<T> takeOwned (std::vector<std::unique_ptr<T>>& owned, const T* object)
    {
        auto found = std::find_if (owned.begin(), owned.end(), [object] (const auto& o) { return o.get() == object; });
        if (found == owned.end())
            return nullptr;
        auto taken = std::move (*found);
        owned.erase (found);
        return taken;
    }
}

/** Marks one entry point in progress on the document thread, for its run-time checks. */
class HostDocumentController::EntryCheck
{
public:
    // The first entry point called fixes the document thread for the controller's life; later
    // calls are compared with it. The mark does not nest, so a hook that calls another entry point
    // on the same controller trips the second assertion. Both checks are assertions and do nothing
    // in a release build.
    explicit EntryCheck (HostDocumentController& c) : controller (c)
    {
        const auto thisThread = juce::Thread::getCurrentThreadId();
        if (controller.documentThread == nullptr)
            controller.documentThread = thisThread;
        jassert (controller.documentThread == thisThread); // the host drives a document from one thread
        jassert (! controller.inEntryPoint);                // and one call at a time
        controller.inEntryPoint = true;
    }

    // Runs on each way out of an entry point. A return expression is evaluated before this, so a
    // hook called in a return statement still runs with the mark set.
    ~EntryCheck() { controller.inEntryPoint = false; }

private:
    HostDocumentController& controller;
};

HostDocumentController::HostDocumentController (HostAudioAccess* access, HostModelUpdates* modelUpdates,
                                                HostPlaybackControl* playback)
    : audioAccess (access), playbackControl (playback), notifications (modelUpdates)
{
}

HostDocumentController::~HostDocumentController() = default;

//==================================================================================================
void HostDocumentController::beginEditing()
{
    const EntryCheck check (*this);
    jassert (! editing);
    // Set before the hook, and cleared after the hook in endEditing, so both hooks run with
    // editing true. Edits do not nest: a second beginEditing before endEditing trips the
    // assertion.
    editing = true;
    willBeginEditing();
}

void HostDocumentController::endEditing()
{
    const EntryCheck check (*this);
    jassert (editing);
    didEndEditing();
    editing = false;
}

//==================================================================================================
void HostDocumentController::addAudioSource (HostAudioSource& source)
{
    const EntryCheck check (*this);
    // Listed before the hook runs, so the hook already finds the source among audioSources. The
    // host keeps ownership and must remove the source here before it destroys it.
    audioSources.push_back (&source);
    didAddAudioSourceToDocument (source);
}

void HostDocumentController::updateAudioSourceProperties (HostAudioSource& source,
                                                          const HostAudioSourceProperties& newProperties)
{
    const EntryCheck check (*this);
    // The hook comes before the assignments, so it can compare the old values in source with the
    // new ones in newProperties.
    willUpdateAudioSourceProperties (source, newProperties);
    // An absent value means "unchanged". A present but empty string is a value like any other and
    // replaces the old one.
    if (newProperties.name.has_value())
        source.name = *newProperties.name;
    if (newProperties.persistentId.has_value())
        source.persistentId = *newProperties.persistentId;
}

void HostDocumentController::enableAudioSourceSamplesAccess (HostAudioSource& source, bool enable)
{
    const EntryCheck check (*this);
    willEnableAudioSourceSamplesAccess (source, enable);
    // The flag changes between the two hooks: the first still sees the old access state, the
    // second sees the new one.
    source.sampleAccessEnabled = enable;
    didEnableAudioSourceSamplesAccess (source, enable);
}

void HostDocumentController::deactivateAudioSourceForUndoHistory (HostAudioSource& source, bool deactivate)
{
    const EntryCheck check (*this);
    // Nothing is recorded in the controller; the source stays in the list and the hook alone
    // learns of the change.
    willDeactivateAudioSourceForUndoHistory (source, deactivate);
}

void HostDocumentController::removeAudioSource (HostAudioSource& source)
{
    const EntryCheck check (*this);
    // Modifications point back at their source, so they have to be destroyed first. The hook then
    // runs with the source still listed, and the list lets go of it last.
    jassert (getAudioModificationsOf (source).empty());
    willRemoveAudioSourceFromDocument (source);
    eraseValue (audioSources, &source);
}

//==================================================================================================
HostAudioModification& HostDocumentController::createAudioModification (HostAudioSource& source,
                                                                        const juce::String& persistentId,
                                                                        const HostAudioModification* modificationToClone)
{
    const EntryCheck check (*this);
    // A subclass can return its own derived type here. The object is not yet linked or listed
    // during this call, so the hook must take the source from its argument and not from the
    // modification.
    auto modification = doCreateAudioModification (source, persistentId, modificationToClone);
    jassert (modification != nullptr);
    // Set after the hook, so the host's id and source replace whatever the hook put in these two
    // fields.
    modification->persistentId = persistentId;
    modification->audioSource = &source;
    // A name chosen by the hook is kept. Otherwise the id stands in: a modification created with
    // id "mod-7" and no name is called "mod-7" until a property update names it.
    if (modification->name.isEmpty())
        modification->name = persistentId;
    modifications.push_back (std::move (modification));
    // The local pointer is null after the move, so the object is reached through the list. The
    // reference is to the object itself and not to the list's slot, so it stays valid when the
    // list later grows, until destroyAudioModification.
    auto& made = *modifications.back();
    didAddAudioModificationToAudioSource (made);
    return made;
}

// The default ignores the modification to clone, so a clone starts out as a plain new object. A
// subclass whose modifications carry state has to copy that state in its override.
std::unique_ptr<HostAudioModification> HostDocumentController::doCreateAudioModification (
    HostAudioSource&, const juce::String&, const HostAudioModification*)
{
    return std::make_unique<HostAudioModification>();
}

void HostDocumentController::updateAudioModificationProperties (HostAudioModification& modification,
                                                                const HostAudioModificationProperties& newProperties)
{
    const EntryCheck check (*this);
    // This hook sees the old name and id in the modification; the one after the assignments sees
    // the new ones. Absent values are left alone, as for sources.
    willUpdateAudioModificationProperties (modification, newProperties);
    if (newProperties.name.has_value())
        modification.name = *newProperties.name;
    if (newProperties.persistentId.has_value())
        modification.persistentId = *newProperties.persistentId;
    didUpdateAudioModificationProperties (modification);
}

void HostDocumentController::deactivateAudioModificationForUndoHistory (HostAudioModification& modification,
                                                                        bool deactivate)
{
    const EntryCheck check (*this);
    // As for sources, the modification stays owned and listed; an undo may bring it back into use.
    willDeactivateAudioModificationForUndoHistory (modification, deactivate);
}

void HostDocumentController::destroyAudioModification (HostAudioModification& modification)
{
    const EntryCheck check (*this);
    // Regions hold a plain pointer to their modification, which would dangle if they outlived it.
    jassert (getPlaybackRegionsOf (modification).empty());
    // Both hooks get a live modification that is still linked to its source and still listed:
    // first the removal from the source, then the destruction.
    willRemoveAudioModificationFromAudioSource (modification);
    willDestroyAudioModification (modification);
    // The modification is destroyed when owned goes out of scope. That happens before check is
    // destroyed, since locals go in reverse order, so its destructor still runs inside the entry
    // point. The caller's reference is dead after the return.
    auto owned = takeOwned (modifications, &modification);
    jassert (owned != nullptr); // made by this controller
}

//==================================================================================================
void HostDocumentController::addRegionSequence (HostRegionSequence& sequence)
{
    const EntryCheck check (*this);
    regionSequences.push_back (&sequence);
    didAddRegionSequenceToDocument (sequence);
}

void HostDocumentController::updateRegionSequenceProperties (HostRegionSequence& sequence,
                                                             const HostRegionSequence& newProperties)
{
    const EntryCheck check (*this);
    willUpdateRegionSequenceProperties (sequence, newProperties);
    // Replaces the whole sequence, unlike the optional properties of sources and modifications, so
    // the caller has to fill in every field, changed or not. The hook above is the last place
    // where the old values can be read.
    sequence = newProperties;
}

void HostDocumentController::removeRegionSequence (HostRegionSequence& sequence)
{
    const EntryCheck check (*this);
    // The regions of a sequence are found by their pointer to it, so they must be removed or the
    // pointers would outlive the sequence.
    jassert (getPlaybackRegionsOf (sequence).empty());
    willRemoveRegionSequenceFromDocument (sequence);
    eraseValue (regionSequences, &sequence);
}

void HostDocumentController::reorderRegionSequences()
{
    const EntryCheck check (*this);
    // The order of regionSequences is not touched: it stays the order in which sequences were
    // added. Code that needs the arrangement's order must get it from the sequences themselves.
    didReorderRegionSequencesInDocument();
}

//==================================================================================================
void HostDocumentController::addPlaybackRegion (HostPlaybackRegion& region)
{
    const EntryCheck check (*this);
    // The host links the region before adding it. The hook call below dereferences the sequence,
    // and the lookups by sequence and by modification compare these pointers.
    jassert (region.regionSequence != nullptr && region.audioModification != nullptr);
    regions.push_back (&region);
    didAddPlaybackRegionToRegionSequence (*region.regionSequence, region);
}

void HostDocumentController::updatePlaybackRegionProperties (HostPlaybackRegion& region,
                                                             const HostPlaybackRegion& newProperties)
{
    const EntryCheck check (*this);
    willUpdatePlaybackRegionProperties (region, newProperties);
    // The assignment below overwrites the links too, so they are saved and put back. A region on
    // sequence A that is updated from properties with a null sequence therefore stays on A; moving
    // it takes a removal and a new addition.
    auto* modification = region.audioModification;
    auto* sequence = region.regionSequence;
    region = newProperties;
    region.audioModification = modification;
    region.regionSequence = sequence;
    didUpdatePlaybackRegionProperties (region);
}

void HostDocumentController::removePlaybackRegion (HostPlaybackRegion& region)
{
    const EntryCheck check (*this);
    // The region needs its sequence link until here, because the hook is given the sequence by
    // reference. Both hooks run while the region is still listed, so a lookup made from them still
    // returns it.
    willRemovePlaybackRegionFromRegionSequence (*region.regionSequence, region);
    willDestroyPlaybackRegion (region);
    eraseValue (regions, &region);
}

//==================================================================================================
bool HostDocumentController::storeObjectsToArchive (HostArchiveWriter& writer, const HostStoreFilter* filter)
{
    const EntryCheck check (*this);
    // The filter is passed on as it came, null included, and the hook's result goes back to the
    // host as the outcome of the store.
    return doStoreObjectsToArchive (writer, filter);
}

bool HostDocumentController::restoreObjectsFromArchive (HostArchiveReader& reader, const HostRestoreFilter* filter)
{
    const EntryCheck check (*this);
    // The hook can resolve archived ids with getAudioSourceToRestore and
    // getAudioModificationToRestore, which accept the same filter pointer, null included.
    return doRestoreObjectsFromArchive (reader, filter);
}

//==================================================================================================
HostDocumentController::InstanceRoles HostDocumentController::bindInstance (HostBoundInstance& instance)
{
    InstanceRoles roles;
    {
        const EntryCheck check (*this);
        if (auto renderer = doCreatePlaybackRenderer())
        {
            // The plain pointer is taken before the move empties renderer. The controller owns the
            // object; roles and the instance merely refer to it. A hook that returns null adds
            // nothing to the list, and the same holds for the two roles below.
            roles.playbackRenderer = renderer.get();
            playbackRenderers.push_back (std::move (renderer));
        }
        if (auto renderer = doCreateEditorRenderer())
        {
            roles.editorRenderer = renderer.get();
            editorRenderers.push_back (std::move (renderer));
        }
        if (auto view = doCreateEditorView())
        {
            roles.editorView = view.get();
            editorViews.push_back (std::move (view));
        }
    }
    instance.bindToHostDocument (*this, roles.playbackRenderer, roles.editorRenderer, roles.editorView);
    return roles;
}

// Ends the roles that bindInstance made. The pointers in roles, and the copies the instance
// received, are dead afterwards, so the instance must have stopped using them, and the same roles
// must not be passed twice.
void HostDocumentController::destroyInstanceRoles (const InstanceRoles& roles)
{
    const EntryCheck check (*this);
    if (roles.playbackRenderer != nullptr)
    {
        // The hook gets the renderer while it is still alive and listed. The result of takeOwned
        // on the next line is discarded, which destroys the renderer at once.
        doDestroyPlaybackRenderer (roles.playbackRenderer);
        takeOwned (playbackRenderers, roles.playbackRenderer);
    }
    if (roles.editorRenderer != nullptr)
    {
        doDestroyEditorRenderer (roles.editorRenderer);
        takeOwned (editorRenderers, roles.editorRenderer);
    }
    // A view has no destruction hook, so its own destructor is the place for any clean-up.
    if (roles.editorView != nullptr)
        takeOwned (editorViews, roles.editorView);
}

void HostDocumentController::notifyModelUpdates()
{
    const EntryCheck check (*this);
    // Pending notifications go out from within this entry point, so a receiver that answers by
    // calling another entry point trips the check.
    notifications.sendPendingNotifications();
}

//==================================================================================================
std::vector<HostAudioModification*> HostDocumentController::getAudioModificationsOf (const HostAudioSource& source) const
{
    // The result is a new list in order of creation, so the caller can destroy modifications while
    // looping over it. Each call scans all modifications; no match gives an empty list.
    std::vector<HostAudioModification*> result;
    for (auto& modification : modifications)
        if (modification->audioSource == &source)
            result.push_back (modification.get());
    return result;
}

std::vector<HostPlaybackRegion*> HostDocumentController::getPlaybackRegionsOf (const HostRegionSequence& sequence) const
{
    // Regions come in the order they were added to the document, not by their position in time.
    // The list is a copy, but its pointers last only as long as the regions.
    std::vector<HostPlaybackRegion*> result;
    for (auto* region : regions)
        if (region->regionSequence == &sequence)
            result.push_back (region);
    return result;
}

std::vector<HostPlaybackRegion*> HostDocumentController::getPlaybackRegionsOf (const HostAudioModification& modification) const
{
    std::vector<HostPlaybackRegion*> result;
    for (auto* region : regions)
        if (region->audioModification == &modification)
            result.push_back (region);
    return result;
}

HostAudioSource* HostDocumentController::getAudioSourceToRestore (const HostRestoreFilter* filter,
                                                                  const juce::String& archivedId) const
{
    // A filter has the last word: an id it does not hold gives null, even when a source in the
    // document carries that id. With a filter that maps "a" to source X, "a" gives X and "b" gives
    // null.
    if (filter != nullptr)
        return filter->getAudioSourceToRestore (archivedId);
    // Without a filter the ids are compared as they are now, after any property updates. If two
    // sources share an id, the one added first is taken.
    for (auto* source : audioSources)
        if (source->persistentId == archivedId)
            return source;
    return nullptr;
}

HostAudioModification* HostDocumentController::getAudioModificationToRestore (const HostRestoreFilter* filter,
                                                                              const juce::String& archivedId) const
{
    // Same rule as for sources: the filter's answer is final, and the document is searched by
    // current id when there is no filter.
    if (filter != nullptr)
        return filter->getAudioModificationToRestore (archivedId);
    for (auto& modification : modifications)
        if (modification->persistentId == archivedId)
            return modification.get();
    return nullptr;
}

//==================================================================================================
// Musical contexts

void HostDocumentController::addMusicalContext (HostMusicalContext& context)
{
    const EntryCheck check (*this);
    // Contexts follow the pattern of sources: listed before the adding hook, and taken off the
    // list after the removing one. They stay the host's property.
    musicalContexts.push_back (&context);
    didAddMusicalContextToDocument (context);
}

void HostDocumentController::updateMusicalContextContent (HostMusicalContext& context)
{
    const EntryCheck check (*this);
    // No content is kept in the controller, so a subclass that needs it has to read it again in
    // this hook.
    doUpdateMusicalContextContent (context);
}

void HostDocumentController::removeMusicalContext (HostMusicalContext& context)
{
    const EntryCheck check (*this);
    willRemoveMusicalContextFromDocument (context);
    eraseValue (musicalContexts, &context);
}

//==================================================================================================
// Content and processing algorithms

bool HostDocumentController::isAudioSourceContentAvailable (const HostAudioSource& source, HostContentType type)
{
    const EntryCheck check (*this);
    // This and the other content calls add the entry check and leave the answer to the subclass.
    // The hook runs on the document thread with the mark set, so it must not call one of these
    // entry points to work out its result.
    return doIsAudioSourceContentAvailable (source, type);
}

HostContentGrade HostDocumentController::getAudioSourceContentGrade (const HostAudioSource& source, HostContentType type)
{
    const EntryCheck check (*this);
    return doGetAudioSourceContentGrade (source, type);
}

std::unique_ptr<HostContentReader> HostDocumentController::createAudioSourceContentReader (
    HostAudioSource& source, HostContentType type, const std::optional<HostContentTimeRange>& range)
{
    const EntryCheck check (*this);
    // The caller owns the reader, and a null from the hook is passed on. The entry point ends with
    // this return, so the host reads the events outside it; range is empty when the request has no
    // time limit.
    return doCreateAudioSourceContentReader (source, type, range);
}

bool HostDocumentController::isAudioModificationContentAvailable (const HostAudioModification& modification,
                                                                  HostContentType type)
{
    const EntryCheck check (*this);
    return doIsAudioModificationContentAvailable (modification, type);
}

HostContentGrade HostDocumentController::getAudioModificationContentGrade (const HostAudioModification& modification,
                                                                           HostContentType type)
{
    const EntryCheck check (*this);
    return doGetAudioModificationContentGrade (modification, type);
}

std::unique_ptr<HostContentReader> HostDocumentController::createAudioModificationContentReader (
    HostAudioModification& modification, HostContentType type, const std::optional<HostContentTimeRange>& range)
{
    const EntryCheck check (*this);
    return doCreateAudioModificationContentReader (modification, type, range);
}

bool HostDocumentController::isPlaybackRegionContentAvailable (const HostPlaybackRegion& region, HostContentType type)
{
    const EntryCheck check (*this);
    return doIsPlaybackRegionContentAvailable (region, type);
}

HostContentGrade HostDocumentController::getPlaybackRegionContentGrade (const HostPlaybackRegion& region,
                                                                        HostContentType type)
{
    const EntryCheck check (*this);
    return doGetPlaybackRegionContentGrade (region, type);
}

std::unique_ptr<HostContentReader> HostDocumentController::createPlaybackRegionContentReader (
    HostPlaybackRegion& region, HostContentType type, const std::optional<HostContentTimeRange>& range)
{
    const EntryCheck check (*this);
    return doCreatePlaybackRegionContentReader (region, type, range);
}

bool HostDocumentController::isAudioSourceContentAnalysisIncomplete (const HostAudioSource& source,
                                                                     HostContentType type)
{
    const EntryCheck check (*this);
    return doIsAudioSourceContentAnalysisIncomplete (source, type);
}

void HostDocumentController::requestAudioSourceContentAnalysis (HostAudioSource& source,
                                                                const std::vector<HostContentType>& types)
{
    const EntryCheck check (*this);
    // The request carries no result. The host learns about progress through
    // isAudioSourceContentAnalysisIncomplete, asked per content type.
    doRequestAudioSourceContentAnalysis (source, types);
}

int32_t HostDocumentController::getProcessingAlgorithmsCount()
{
    const EntryCheck check (*this);
    return doGetProcessingAlgorithmsCount();
}

HostProcessingAlgorithm HostDocumentController::getProcessingAlgorithmProperties (int32_t index)
{
    const EntryCheck check (*this);
    // The index reaches the hook as the host gave it, so the override decides how to answer one
    // outside the count.
    return doGetProcessingAlgorithmProperties (index);
}

int32_t HostDocumentController::getProcessingAlgorithmForAudioSource (const HostAudioSource& source)
{
    const EntryCheck check (*this);
    return doGetProcessingAlgorithmForAudioSource (source);
}

void HostDocumentController::requestProcessingAlgorithmForAudioSource (HostAudioSource& source, int32_t index)
{
    const EntryCheck check (*this);
    doRequestProcessingAlgorithmForAudioSource (source, index);
}

//==================================================================================================
// Renderers and views

void HostPlaybackRenderer::addPlaybackRegion (HostPlaybackRegion& region)
{
    // The renderer holds a plain pointer and its list is separate from the document's: removing a
    // region from the controller does not remove it here, so the host has to do both. Listed
    // first, so the hook finds the new region in playbackRegions.
    playbackRegions.push_back (&region);
    didAddPlaybackRegion (region);
}

void HostPlaybackRenderer::removePlaybackRegion (HostPlaybackRegion& region)
{
    // No hook follows the removal, so anything a subclass prepared for the region when it was
    // added stays until the subclass drops it itself.
    eraseValue (playbackRegions, &region);
}

void HostEditorRenderer::addPlaybackRegion (HostPlaybackRegion& region)
{
    // Unlike a playback renderer, an editor renderer gets no hook for a single region; the hook
    // comes with whole sequences.
    playbackRegions.push_back (&region);
}

void HostEditorRenderer::removePlaybackRegion (HostPlaybackRegion& region)
{
    eraseValue (playbackRegions, &region);
}

void HostEditorRenderer::addRegionSequence (HostRegionSequence& sequence)
{
    // Regions and sequences are kept in separate lists; adding a sequence does not add its regions
    // to playbackRegions.
    regionSequences.push_back (&sequence);
    didAddRegionSequence (sequence);
}

void HostEditorRenderer::removeRegionSequence (HostRegionSequence& sequence)
{
    eraseValue (regionSequences, &sequence);
}

void HostEditorView::notifySelection (const HostViewSelection& selection)
{
    // Stored before the hook runs, so code reached from the hook that reads currentSelection finds
    // the new selection. The pointers inside still refer to the host's objects and do not keep
    // them alive.
    currentSelection = selection;
    doNotifySelection (selection);
}

} // namespace harlune
