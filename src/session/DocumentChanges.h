#pragma once

#include "platform/HostModelUpdates.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

/** Marking a document changed, and telling whoever owns it: the window's edited mark in the
    standalone program, the host document's content notifications when the editor is bound to a
    host document, the host's change notification otherwise in a plug-in.

    Message thread only. */
namespace harlune
{

/** The host document an editor is bound to, as far as change notices go. */
class HostDocumentChanges
{
public:
    virtual ~HostDocumentChanges() = default;

    /** Reports that the modification of the source the track plays, and each of its playback
        regions, changed with the given unchanged-scope flags; false when no source is bound to
        the track. */
    virtual bool notifyTrackSourceChanged (int32_t trackId, uint32_t unchangedFlags) = 0;
    /** Reports every modification of the document and each of their playback regions. */
    virtual void notifyAllModificationsChanged (uint32_t unchangedFlags) = 0;
    /** Reports the modifications of every audio source of the document. */
    virtual void notifyEverySourcesModifications (uint32_t unchangedFlags) = 0;
    /** Only records that a change is due, for the host to ask about later. */
    virtual void recordChangeDue() = 0;
    /** Sends the notifications that wait, at once. */
    virtual void sendPendingNotifications() = 0;
    /** True under the host that takes only a recorded change (LUNA), as the plug-in identifies it
        from the host application's name. */
    virtual bool hostTakesOnlyRecordedChanges() const = 0;
};

/** A plug-in instance without a host document. */
class PluginDocumentChanges
{
public:
    virtual ~PluginDocumentChanges() = default;

    /** True when the processor runs in the framework's standalone wrapper. */
    virtual bool isStandaloneWrapper() const = 0;
    /** The processor's change-marker parameter, or null. */
    virtual juce::AudioProcessorParameter* getChangeMarker() = 0;
    virtual void rememberChangeMarker (float value) = 0;
    /** Tells the processor's listeners that its stored (non-parameter) state changed: the host
        marks its project modified. */
    virtual void notifyProcessorChanged() = 0;
};

/** What marking needs of its editor. */
class DocumentChangeEditor
{
public:
    virtual ~DocumentChangeEditor() = default;

    /** Sets the document-changed flag and, in a tab, updates the window's edited mark. */
    virtual void setDocumentChangedFlag() = 0;
    /** The host document, when the editor is bound to one; else null. */
    virtual HostDocumentChanges* getHostDocument() = 0;
    /** The plug-in instance, in a plug-in without a host document; else null. */
    virtual PluginDocumentChanges* getPluginInstance() = 0;
};

/** The unchanged-scope flags of a track's own change: its signal and notes changed, tempo,
    signatures and tuning did not (28). */
constexpr uint32_t trackContentUnchangedFlags =
    HostContentUnchanged::tempo | HostContentUnchanged::signatures | HostContentUnchanged::tuning;

/** The track id that names the whole document, and the one that names every source. */
constexpr int32_t wholeDocumentTrack = -1;
constexpr int32_t everySourceTrack = -2;

void markDocumentChanged (DocumentChangeEditor& editor, int32_t trackId, bool sendNow);

} // namespace harlune
