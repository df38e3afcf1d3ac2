/*
 * Implements the panel's and the document's editor interfaces in one object, so a benchmark can
 * build an Arrangement and a TrackPanel without the real editor. Apart from the arrangement, the
 * scale and the lock, queries answer with constants or empty values, and commands and
 * notifications do nothing, so calls the panel makes here add next to no time. The owner must
 * first create this object, then the Arrangement on top of it, then store its address in the
 * pointer before anything asks for it.
 */
#pragma once

// The editor a benchmarked track panel answers to: a standalone document with nothing around it
// (no host, no reference tracks, no side bar but its scale), whose document lock it holds.

#include "ui/trackpanel/TrackPanelEditor.h"

#include "model/Arrangement.h"
#include "model/DocumentEditor.h"

#include <juce_core/juce_core.h>

namespace harlune::bench
{

struct QuietPanelEditor : TrackPanelEditor, DocumentEditor
{
    bool isPlugin() const override { return false; }
    bool isHostBound() const override { return false; }
    // The pointer is not checked: calling this before the field is set dereferences null.
    Arrangement& getArrangement() override { return *arrangement; }
    int getEditorHeight() const override { return 700; }
    bool hasBackgroundTrack() const override { return false; }
    void setShowOverview (bool) override {}
    // Leaves the caller's int as it was, so the caller can't rely on it being written here.
    std::vector<TrackPanelEditor*> getReferenceTracks (int&) override { return {}; }
    void moveToReferenceTrack (TrackPanelEditor&) override {}
    std::vector<const Arrangement*> getTimelineCompanions() override { return {}; }
    void notifyOtherEditors() override {}
    bool hasTrackSwitcherTracks() override { return false; }
    void showTrackSwitcher() override {}
    bool isTrackSwitcherShownOverEditor() const override { return false; }
    bool isMouseButtonDownOnAnyTrackSwitcher() const override { return false; }
    bool isMouseButtonDownOnEditor() const override { return false; }
    int getOpenInformationWindowCount() const override { return 0; }
    uint64_t getTimeMapKey() const override { return 0; }
    int64_t getScale() const override { return scale; }
    BeatGrid getHostDocumentBeatGrid() override { return {}; }
    bool showsPitchLines() const override { return false; }
    bool showsTrackName() const override { return false; }
    juce::String getTrackName() const override { return {}; }
    juce::Colour getTrackColour() const override { return {}; }
    HostKind getHostKind() const override { return HostKind::other; }
    bool isRecording() const override { return false; }
    bool isNotePreviewPlaying() const override { return false; }
    BackgroundLevelCurve getBackgroundLevelCurve() const override { return {}; }
    bool showsMidiReference() const override { return false; }
    void startPreviewRendering (int, int, int, bool) override {}
    void stopPreviewPlayback() override {}
    void setPreviewFrameRange (int, int) override {}
    bool isPreviewEditingSoundOn() const override { return false; }
    PreviewRangeSettings getPreviewRangeSettings() const override { return {}; }
    bool isCycleButtonEnabled() const override { return true; }
    void startPlaybackFromCursor() override {}
    void handleKeyState() override {}
    void updateClip (int) override {}
    int getDoubleClickSnap() const override { return 1; }

    // Hands out the same lock on every call. A juce::CriticalSection is re-entrant, so a thread
    // already holding it may take it again.
    juce::CriticalSection& getDocumentLock() override { return lock; }
    void markDocumentChanged (int32_t, bool) override {}
    void syncTrackPlayer (int32_t) override {}
    void setRangeList (const std::vector<std::pair<float, float>>&) override {}
    void refreshMenuBar() override {}

    // Not owned. The Arrangement needs the editor for its construction, so this can only be filled
    // in afterwards.
    Arrangement* arrangement = nullptr;
    int64_t scale = -1;     // packScale (root, index); -1 for none
    juce::CriticalSection lock;
};

} // namespace harlune::bench
