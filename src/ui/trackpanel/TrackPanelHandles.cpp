// The note handles of the track panel: where they lie around the hovered (or temporary) note,
// their hover and tooltips, the live handle drag with its readout, its commit and the mute toggle.

#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // The values are positions in handleAreas minus one, because updateHandleHover subtracts one
    // from the index it finds. Index 4 is therefore handle 3, the amplitude strip, and -1 means
    // that no handle is hovered. Renumbering here means reordering updateNoteHandleAreas as well.
    enum Handle
    {
        finePitchHandle = 0,
        leftSlopeHandle = 1,
        rightSlopeHandle = 2,
        amplitudeHandle = 3,
        vibratoHandle = 4,
        formantHandle = 5,
        bodyHandle = 6,
        previewHandle = 7,
        autoCycleHandle = 8
    };

    // amplitudeFirst tells which of the two edits the strip makes with the shift key in its
    // present state, so the text names that edit first and the other as the alternative. The body
    // handle and -1 fall to the default and give an empty text.
    juce::String handleTooltip (int handle, bool amplitudeFirst)
    {
        switch (handle)
        {
            case finePitchHandle:  return "Fine Pitch";
            case leftSlopeHandle:  return "Left Slope";
            case rightSlopeHandle: return "Right Slope";
            case amplitudeHandle:
                return amplitudeFirst ? "Amplitude \n(shift key changes sibilants only,\nright click mutes/unmutes note)"
                                      : "Sibilants \n(shift key changes amplitude,\nright click mutes/unmutes note)";
            case vibratoHandle:    return "Vibrato";
            case formantHandle:    return "Formants";
            case previewHandle:    return "Preview Sound (Shortcut: S)";
            case autoCycleHandle:  return "Auto Cycle (Shortcut: A)";
            default:               return {};
        }
    }

    /** The body drag's value: whole semitones when snapping (nothing below half a semitone). */
    float bodyValue (float l, bool snapping)
    {
        if (! snapping)
            return l;
        return std::abs (l) >= 0.5f ? (float) roundHalfAwayFromZero (l) : 0.0f;
    }
}

// True inside a plugin host of the first kind at all times, and of the second kind only while the
// plugin is not host bound. In these cases updateNoteHandleAreas gives the preview handle an empty
// rectangle, which no point can hit.
bool TrackPanel::isPreviewLimitedHost() const
{
    if (! mainComponent.isPlugin())
        return false;
    const auto host = mainComponent.getHostKind();
    return host == HostKind::garageBand || (host == HostKind::logicPro && ! mainComponent.isHostBound());
}

void TrackPanel::clearHandleAreas()
{
    handleAreas.clear();
}

void TrackPanel::updateHandleAreas (bool reduced)
{
    updateNoteHandleAreas (reduced);
}

// Rebuilds the hit areas from hoverArea, so that rectangle must be up to date before the call. The
// order of the entries matters twice: the index gives the handle number, and the first area that
// contains the mouse wins. The body spans the whole hover area and so has to come after the six
// strips, or it would swallow them.
void TrackPanel::updateNoteHandleAreas (bool reduced)
{
    handleAreas.clear();

    const auto x = (float) hoverArea.getX(), y = (float) hoverArea.getY();
    const auto w = (float) hoverArea.getWidth(), h = (float) hoverArea.getHeight();
    const float t = w / 3.0f, s = handleStripHeight, g = handleSideGap, a = handleSize;
    const float cx = x + w / 2.0f;

    // The reduced set keeps eight empty rectangles in place of the strips and the body. They catch
    // nothing, but they leave the two round handles at indices 8 and 9, where the handle numbers
    // expect them.
    if (reduced)
        handleAreas.resize (8);
    else
    {
        // Index 0 would map to handle -1, so it is filled with an empty rectangle. After it come
        // the top row as middle, left, right and the bottom row as middle, right, left. With x = 0
        // and w = 90, t is 30: the middle strip covers 30 to 60, the left one 0 to 30 - g, the
        // right one 60 + g to 90.
        handleAreas.push_back ({});
        handleAreas.push_back ({ x + t, y, t, s });
        handleAreas.push_back ({ x, y, t - g, s });
        handleAreas.push_back ({ x + 2.0f * t + g, y, t - g, s });
        handleAreas.push_back ({ x + t, y + h - s, t, s });
        handleAreas.push_back ({ x + 2.0f * t + g, y + h - s, t - g, s });
        handleAreas.push_back ({ x, y + h - s, t - g, s });
        handleAreas.push_back ({ x, y, w, h });
    }

    // The bottom edge of the round handles lies 14 pixels below the hover area in the reduced set
    // and 28 below it in the full set.
    const float roundY = y + h - a + (reduced ? 14.0f : 28.0f);
    const bool standaloneOrBound = ! mainComponent.isPlugin() || mainComponent.isHostBound();
    const bool previewPresent = ! isPreviewLimitedHost();

    // With both round handles present they sit on either side of the centre, 4 pixels apart; a
    // single one is centred. An absent preview handle still takes up its entry so that auto cycle
    // stays at index 9, while an absent auto cycle handle is last and needs no filler.
    if (previewPresent)
        handleAreas.push_back ({ standaloneOrBound ? cx - a - 2.0f : cx - a / 2.0f, roundY, a, a });
    else
        handleAreas.push_back ({});

    if (standaloneOrBound)
        handleAreas.push_back ({ previewPresent ? cx + 2.0f : cx - a / 2.0f, roundY, a, a });
}

// Finds the handle under the mouse and acts only when it differs from the previous one, so the
// timers, the tooltip and the readout are not restarted on every mouse move. The areas must
// already belong to the hovered note.
void TrackPanel::updateHandleHover (juce::Point<int> position)
{
    const auto p = position.toFloat();
    int handle = -1;
    for (size_t i = 0; i < handleAreas.size(); ++i)
        if (handleAreas[i].contains (p))
        {
            handle = (int) i - 1;
            break;
        }

    if (handle == hoveredHandle)
        return;

    hoveredHandle = handle;
    // The two round handles set up their highlight through a 200 ms timer instead of at once, and
    // the preview handle skips it while a note preview is playing. Any other handle, or none,
    // clears the highlighted range immediately.
    if (handle == autoCycleHandle)
        startTimer (autoCycleHighlightTimer, 200);
    else if (handle == previewHandle)
    {
        if (! mainComponent.isNotePreviewPlaying())
            startTimer (previewHighlightTimer, 200);
    }
    else
        highlightRange = { -1.0f, -1.0f };

    // This is the same comparison that applyHandleDrag makes, but with the current state of the
    // shift key instead of its state at the press, so the tooltip announces what a drag started
    // now would edit.
    setTooltip (handleTooltip (handle, sibilantsEditingMode == shiftKeyDown));

    // Hovering the fine pitch handle already shows the note's deviation before any drag. The
    // temporary note has no entry in the note lists, so its pitch is read through the current
    // clip's source.
    if (handle == finePitchHandle)
    {
        if (editMode == temporaryNoteMode)
        {
            if (const auto* clip = arrangement.getClip (currentClipId))
                if (const auto* source = arrangement.getSource (clip->sourceId))
                    setCentsReadout (source->temporaryNote.pitch);
        }
        else if (hoveredNote >= 0 && hoveredNote < (int) noteIndices.size())
        {
            if (const auto* source = arrangement.getSource (noteSourceIds[(size_t) hoveredNote]))
                if (const int i = noteIndices[(size_t) hoveredNote]; i >= 0 && i < (int) source->notes.size())
                    setCentsReadout (source->notes[(size_t) i].pitch);
        }
    }

    repaint();
}

void TrackPanel::setCentsReadout (float pitch)
{
    const int c = roundHalfAwayFromZero ((pitch - (float) roundHalfAwayFromZero (pitch)) * 100.0f);
    dragReadout = c == 0 ? juce::String ("0 cent") : juce::String::formatted ("%+i cent", c);
}

//==================================================================================================
void TrackPanel::dragNoteHandle (const juce::MouseEvent& e)
{
    // draggedHandle is still -1 at the first event of a drag, so a formant or body drag begins to
    // scroll with the event after the one that applied its first edit.
    if (hoveredHandle == -1 || draggedHandle == formantHandle || draggedHandle == bodyHandle)
        autoScrollTowards (e.getPosition());

    if (hoveredHandle == previewHandle || hoveredHandle == autoCycleHandle)
        return;
    if (hoveredHandle == -1)
    {
        if (lassoActive)
            lasso.dragLasso (e);
        return;
    }

    // For the first 30 ms, with the right button, or when command was held at the press, no live
    // edit is made. The call that mouseDown makes to mouseDrag also ends here, since no time has
    // passed by then.
    if (e.mods.isRightButtonDown() || commandAtPress || (e.eventTime - e.mouseDownTime).inMilliseconds() <= 30)
        return;

    // The distance counts from the press, not from the previous event, so each live edit passes
    // the whole offset. Upward is negative, which is why the values below use -dy.
    const float dy = e.position.y - mouseDownPosition.y;
    // A selected note takes the whole selection with it. Dragging an unselected one first clears
    // the selection and edits that note alone; mouseUpPitchAmplitude then finds the selection
    // empty and falls back to the hovered note for the commit.
    if (hoveredNote >= 0 && selection.isSelected (hoveredNote))
        applyHandleDrag ({ selection.begin(), selection.end() }, e.mods.isShiftDown(), dy);
    else if (hoveredNote >= 0 && hoveredNote < (int) noteBounds.size())
    {
        selection.deselectAll();
        applyHandleDrag ({ hoveredNote }, e.mods.isShiftDown(), dy);
    }
    else
        return;

    // These four handles change the pitch or its slopes. Listeners are told only when the rounded
    // pitch differs from the last one sent, so small movements within a semitone send nothing.
    if (draggedHandle == finePitchHandle || draggedHandle == leftSlopeHandle || draggedHandle == rightSlopeHandle
        || draggedHandle == bodyHandle)
    {
        if (const auto* source = arrangement.getSource (noteSourceIds[(size_t) hoveredNote]))
            if (const int i = noteIndices[(size_t) hoveredNote]; i >= 0 && i < (int) source->notes.size())
                if (const int r = roundHalfAwayFromZero (source->notes[(size_t) i].pitch); r != dragPitch)
                {
                    dragPitch = r;
                    dragPitchBroadcaster.sendSynchronousChangeMessage();
                }
    }
}

// Applies the drag live, passing false to the arrangement where commitHandleDrag passes true. It
// records the hovered handle in draggedHandle, which the commit later switches on. A -1 in the set
// stands for the temporary note.
void TrackPanel::applyHandleDrag (const std::set<int>& notes, bool shift, float dy)
{
    dragNote = hoveredNote;
    draggedHandle = hoveredHandle;

    const bool temporary = notes.count (-1) != 0;
    float referencePitch = 0.0f;
    int groupId = currentClipId;
    if (temporary)
    {
        if (const auto* clip = arrangement.getClip (currentClipId))
            if (const auto* source = arrangement.getSource (clip->sourceId))
                referencePitch = source->temporaryNote.pitch;
    }
    else if (hoveredNote >= 0 && hoveredNote < (int) noteClipIds.size())
    {
        groupId = noteClipIds[(size_t) hoveredNote];
        if (const auto* source = arrangement.getSource (noteSourceIds[(size_t) hoveredNote]))
            if (const int i = noteIndices[(size_t) hoveredNote]; i >= 0 && i < (int) source->notes.size())
                referencePitch = source->notes[(size_t) i].pitch;
    }

    const auto groups = groupNotesBySource (notes);
    const float p = pixelsPerSemitone;
    // At least 1, so the vibrato division below stays finite for a panel without height.
    const float h = (float) std::max (getHeight(), 1);

    {
        // The live forms take no lock of their own; the renderers read these curves under it.
        const juce::ScopedLock lock (documentLock());

        switch (draggedHandle)
        {
            // A tenth of the body's rate: at 20 pixels per semitone, 30 pixels upward give 0.15
            // semitones here and 1.5 for an unsnapped body drag.
            case finePitchHandle:
                arrangement.setSelectedNotesPitch (groups, false, groupId, -dy / 10.0f / p);
                break;
            case leftSlopeHandle:
                arrangement.setSelectedNotesSlopeIn (groups, false, groupId, -dy / p);
                break;
            case rightSlopeHandle:
                arrangement.setSelectedNotesSlopeOut (groups, false, groupId, -dy / p);
                break;
            case amplitudeHandle:
            {
                // Amplitude or sibilants is chosen by the shift key at the press, for the live
                // edit and its commit alike.
                const float v = -dy / 30.0f;
                bool hasSibilants = true;
                if (sibilantsEditingMode == shiftAtPress)
                    arrangement.setSelectedNotesAmplitude (groups, false, groupId, v);
                else
                    hasSibilants = arrangement.setSelectedNotesSibilantAmplitude (groups, false, groupId, v);
                // The readout shows a plain zero below 0.1 dB, but the arrangement still receives
                // the unrounded value. Thirty pixels of travel make 1 dB.
                dragReadout = ! hasSibilants          ? juce::String ("No Sibilants")
                            : std::abs (v) < 0.1f   ? juce::String ("0.0 dB")
                                                    : juce::String::formatted ("%+.1f dB", (double) v);
                break;
            }
            case vibratoHandle:
            {
                // A factor, not an offset: it is 1 at the press and changes by 1 for each
                // fifteenth of the panel height. In a panel 600 pixels high, 40 pixels upward give
                // 2, shown as 200 %, and 40 downward give 0.
                const float f = 1.0f - 15.0f * dy / h;
                arrangement.setSelectedNotesVibrato (groups, false, groupId, f);
                dragReadout = juce::String (roundHalfAwayFromZero (f * 100.0f)) + " %";
                break;
            }
            case formantHandle:
            {
                const float v = -dy / p;
                arrangement.setSelectedNotesFormants (groups, false, groupId, v);
                dragReadout = juce::String::formatted ("%+.1f st", (double) v);
                break;
            }
            case bodyHandle:
            {
                // Shift inverts the snapping setting for as long as it is held. At 20 pixels per
                // semitone, 27 pixels upward are 1.35, which snaps to "+1 st"; 9 pixels are 0.45
                // and snap to "0 st".
                const bool snapping = shift != snapToSemitones;
                const float l = bodyValue (-dy / p, snapping);
                arrangement.setSelectedNotesPitch (groups, false, groupId, l);
                if (snapping)
                    dragReadout = l == 0.0f ? juce::String ("0 st") : juce::String::formatted ("%+i st", (int) l);
                else
                    dragReadout = std::abs (l) <= 0.05f ? juce::String ("0.0 st") : juce::String::formatted ("%+.1f st", (double) l);
                break;
            }
            default:
                break;
        }
    }

    if (draggedHandle == finePitchHandle || draggedHandle == leftSlopeHandle || draggedHandle == rightSlopeHandle)
        setCentsReadout (referencePitch);

    // The lock has been released by now. The temporary note needs the whole note cache rebuilt,
    // while ordinary notes are refreshed one by one.
    if (temporary)
        rebuildNoteCache();
    else
        for (const int k : notes)
            refreshClipNotes (k);
    notifyOtherEditors();
}

// Computes the final values again from dy with the same formulas as applyHandleDrag, so a change
// to one of them must be made in both or the notes would jump on release. If no live edit ever set
// draggedHandle, the switch edits nothing, yet the refresh and the messages still go out.
void TrackPanel::commitHandleDrag (const std::set<int>& notes, bool shift, float dy)
{
    const bool temporary = notes.count (-1) != 0;
    int groupId = currentClipId;
    if (! temporary && hoveredNote >= 0 && hoveredNote < (int) noteClipIds.size())
        groupId = noteClipIds[(size_t) hoveredNote];

    const auto groups = groupNotesBySource (notes);
    const float p = pixelsPerSemitone;
    const float h = (float) std::max (getHeight(), 1);

    switch (draggedHandle)
    {
        case finePitchHandle:  arrangement.setSelectedNotesPitch (groups, true, groupId, -dy / 10.0f / p); break;
        case leftSlopeHandle:  arrangement.setSelectedNotesSlopeIn (groups, true, groupId, -dy / p); break;
        case rightSlopeHandle: arrangement.setSelectedNotesSlopeOut (groups, true, groupId, -dy / p); break;
        case amplitudeHandle:
            if (sibilantsEditingMode == shiftAtPress)
                arrangement.setSelectedNotesAmplitude (groups, true, groupId, -dy / 30.0f);
            else
                arrangement.setSelectedNotesSibilantAmplitude (groups, true, groupId, -dy / 30.0f);
            break;
        case vibratoHandle:    arrangement.setSelectedNotesVibrato (groups, true, groupId, 1.0f - 15.0f * dy / h); break;
        case formantHandle:    arrangement.setSelectedNotesFormants (groups, true, groupId, -dy / p); break;
        case bodyHandle:
        {
            const bool snapping = shift != snapToSemitones;
            const float l = bodyValue (-dy / p, snapping);
            // A snapped drag that ends at zero commits no pitch change; an unsnapped one is
            // committed whatever its value.
            if (! (snapping && l == 0.0f))
                arrangement.setSelectedNotesPitch (groups, true, groupId, l);
            break;
        }
        default:
            break;
    }

    if (temporary)
        rebuildNoteCache();
    else
        for (const int k : notes)
            refreshClipNotes (k);

    // -1 tells the listeners that no pitch is being dragged any more.
    dragPitch = -1;
    dragPitchBroadcaster.sendSynchronousChangeMessage();
    notifyOtherEditors();
}

// Follows the rule of a handle drag: a hovered note inside the selection toggles all selected
// notes, one outside it clears the selection and toggles alone. The temporary note is passed as -1
// and grouped under the current clip.
void TrackPanel::toggleHoveredNotesMute()
{
    if (editMode == temporaryNoteMode)
    {
        arrangement.toggleSelectedNotesMute (groupNotesBySource ({ -1 }), currentClipId);
        rebuildNoteCache();
        notifyOtherEditors();
        return;
    }

    if (hoveredNote < 0 || hoveredNote >= (int) noteClipIds.size())
        return;

    std::set<int> notes;
    if (selection.isSelected (hoveredNote))
        notes.insert (selection.begin(), selection.end());
    else
    {
        selection.deselectAll();
        notes.insert (hoveredNote);
    }

    arrangement.toggleSelectedNotesMute (groupNotesBySource (notes), noteClipIds[(size_t) hoveredNote]);
    for (const int k : notes)
        refreshClipNotes (k);
    overviewDirty = true;
    notesChangedBroadcaster.sendChangeMessage();
}

} // namespace harlune
