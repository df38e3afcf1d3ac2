#include "ui/trackpanel/TrackPanel.h"

#include "model/Scales.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace harlune
{

namespace
{
    bool touchesHiddenRange (const Clip& clip, int noteStart, int noteEnd)
    {
        return std::any_of (clip.hiddenRanges.begin(), clip.hiddenRanges.end(), [&] (const FrameRange& r) {
            return std::max (noteStart, (int) r.first) <= std::min (noteEnd, (int) r.last);
        });
    }
}

void TrackPanel::rebuildNoteCache()
{
    noteBounds.clear();
    noteSourceIds.clear();
    noteIndices.clear();
    noteClipIds.clear();
    noteFrameRanges.clear();
    noteHidden.clear();
    drawEndTimes.clear();
    drawSourceIds.clear();
    drawNoteIndices.clear();
    drawClipIds.clear();
    drawCacheIndices.clear();
    drawHidden.clear();
    clipNoteSlots.clear();
    clipDrawSlots.clear();

    for (const auto& [clipId, clipPtr] : arrangement.clips)
    {
        const Clip& clip = *clipPtr;
        const auto* source = arrangement.getSource (clip.sourceId);
        const int F = clip.firstFrame, L = clip.lastFrame;

        const size_t header = drawEndTimes.size();
        drawEndTimes.push_back ((float) clip.getStartTime());
        drawSourceIds.push_back (clip.sourceId);
        drawNoteIndices.push_back (-1);
        drawClipIds.push_back (clipId);
        drawCacheIndices.push_back ((int) noteBounds.size());
        drawHidden.push_back (false);
        bool firstVisible = true;

        const size_t noteCount = source != nullptr ? source->notes.size() : 0;
        std::vector<int> noteSlots;
        std::vector<int> drawSlots;
        noteSlots.reserve (noteCount);
        drawSlots.reserve (noteCount + 1);
        drawSlots.push_back ((int) header);

        for (size_t i = 0; i < noteCount; ++i)
        {
            const auto& note = source->notes[i];
            const int s = note.start, e = note.end;
            if (! (std::max (s, F) < std::min (e, L)))
            {
                noteSlots.push_back (-1);
                drawSlots.push_back (-1);
                continue;
            }

            const std::pair<int, int> clipped { std::max (s, F), std::min (e, L) };
            const bool hidden = touchesHiddenRange (clip, s, e);
            const int cacheIndex = (int) noteBounds.size();

            noteBounds.push_back (getNoteBounds (clipId, { s, e }, note.pitch, nullptr, clipped));
            noteSourceIds.push_back (clip.sourceId);
            noteIndices.push_back ((int) i);
            noteClipIds.push_back (clipId);
            noteFrameRanges.push_back (clipped);
            noteHidden.push_back (hidden);

            drawEndTimes.push_back (L < e ? -1.0f : clip.timeAtFrame (e));
            drawSourceIds.push_back (clip.sourceId);
            drawNoteIndices.push_back ((int) i);
            drawClipIds.push_back (clipId);
            drawCacheIndices.push_back (cacheIndex);
            drawHidden.push_back (hidden);
            if (firstVisible)
            {
                drawHidden[header] = hidden;
                firstVisible = false;
            }

            noteSlots.push_back (cacheIndex);
            drawSlots.push_back ((int) drawEndTimes.size() - 1);
        }

        clipNoteSlots[clipId] = std::move (noteSlots);
        clipDrawSlots[clipId] = std::move (drawSlots);
    }

    if (editMode == temporaryNoteMode && hasTemporaryNote)
    {
        if (const auto* clip = arrangement.getClip (currentClipId))
            if (const auto* source = arrangement.getSource (clip->sourceId))
            {
                const auto& t = source->temporaryNote;
                temporaryNoteBounds = getNoteBounds (currentClipId, { t.start, t.end }, t.pitch);
                updateHoverArea();
                updateHandleAreas (false);
            }
    }
    else if (hoveredNote != -1 && hoveredNote < (int) noteBounds.size())
    {
        updateHoverArea();
        updateHandleAreas (false);
    }

    overviewDirty = true;
    notesChangedBroadcaster.sendChangeMessage();
}

void TrackPanel::refreshClipNotes (int k)
{
    if (k == -1)
    {
        if (const auto* clip = arrangement.getClip (currentClipId))
            if (const auto* source = arrangement.getSource (clip->sourceId))
            {
                const auto& t = source->temporaryNote;
                temporaryNoteBounds = getNoteBounds (currentClipId, { t.start, t.end }, t.pitch);
            }
    }
    else if (k >= 0 && k < (int) noteBounds.size())
    {
        const int sourceId = noteSourceIds[(size_t) k];
        const int i = noteIndices[(size_t) k];
        const auto* source = arrangement.getSource (sourceId);
        if (source != nullptr && i >= 0 && i < (int) source->notes.size())
        {
            const auto& note = source->notes[(size_t) i];
            for (const auto& [clipId, clip] : arrangement.clips)
            {
                if (clip->sourceId != sourceId)
                    continue;

                const auto noteSlots = clipNoteSlots.find (clipId);
                if (noteSlots != clipNoteSlots.end() && i < (int) noteSlots->second.size())
                    if (const int c = noteSlots->second[(size_t) i]; c != -1)
                    {
                        const std::pair<int, int> clipped { std::max (note.start, (int) clip->firstFrame),
                                                            std::min (note.end, (int) clip->lastFrame) };
                        noteBounds[(size_t) c] = getNoteBounds (clipId, { note.start, note.end }, note.pitch, nullptr, clipped);
                        noteFrameRanges[(size_t) c] = clipped;
                    }

                const auto drawSlots = clipDrawSlots.find (clipId);
                if (drawSlots != clipDrawSlots.end() && i + 1 < (int) drawSlots->second.size())
                    if (const int d = drawSlots->second[(size_t) i + 1]; d != -1)
                        drawEndTimes[(size_t) d] = clip->lastFrame < note.end ? -1.0f : clip->timeAtFrame (note.end);
            }
        }
    }

    updateHoverArea();
    clearHandleAreas();
    if (hoveredNote != -1)
        updateHandleAreas (false);
}

void TrackPanel::arrangementChanged (bool fitHorizontalZoom, bool fitAmplitude, bool keepSelection)
{
    discardPendingEdit();
    tempoBpm = arrangement.tempo;

    const int oldX = getX();
    const float oldPixelsPerSecond = pixelsPerSecond;
    updateTimelineLength();

    notifyOtherEditors();

    minPixelsPerSecond = (float) (viewport.getWidth() - viewport.getScrollBarThickness()) / timelineLength;
    pixelsPerSecond = std::max (pixelsPerSecond, minPixelsPerSecond);

    if (fitHorizontalZoom)
    {
        const double v = std::sqrt ((double) (oldPixelsPerSecond - minPixelsPerSecond)
                                    / (double) (maxPixelsPerSecond - minPixelsPerSecond)) * 1000.0;
        if (v >= horizontalZoomSlider.getMinimum() && v <= horizontalZoomSlider.getMaximum())
            horizontalZoomSlider.setValue (v, juce::dontSendNotification);
        setTopLeftPosition (oldX, getY());
    }

    zoomSlidersChanged (true);

    if (fitAmplitude && ! noteBounds.empty() && ! amplitudeFitDone)
    {
        double sum = 0.0;
        int count = 0;
        for (const auto& r : noteBounds)
            if (r.getHeight() > 5)
            {
                sum += r.getHeight();
                ++count;
            }

        const double m = count > 0 ? sum / count : 0.0;
        if (count > 0 && m > 0.0)
        {
            amplitudeZoomSlider.setValue (amplitudeZoomSlider.getValue() * (0.75 * pixelsPerSemitone / m), juce::dontSendNotification);
            zoomSlidersChanged (false);
            amplitudeFitDone = true;
        }
    }

    hoveredNote = -1;
    splitCandidateNote = -1;
    notePreviewNote = -1;

    if (! keepSelection)
        selection.deselectAll();

    if (arrangement.getClip (currentClipId) == nullptr && ! arrangement.clips.empty())
        currentClipId = arrangement.clips.begin()->first;

    viewOrderButton.setVisible (! arrangement.overlapRegions.empty());
    repaint();
}

std::map<int, std::set<int>> TrackPanel::groupNotesBySource (const std::set<int>& indices) const
{
    std::map<int, std::set<int>> groups;
    for (const int k : indices)
    {
        if (k == -1)
        {
            if (const auto* clip = arrangement.getClip (currentClipId))
                groups[clip->sourceId].insert (-1);
        }
        else if (k >= 0 && k < (int) noteSourceIds.size())
            groups[noteSourceIds[(size_t) k]].insert (noteIndices[(size_t) k]);
    }
    return groups;
}

std::pair<float, float> TrackPanel::getNotesPitchRange() const
{
    float lowest = FLT_MAX, highest = FLT_MIN;
    if (noteBounds.empty() || arrangement.sources.empty())
        return { lowest, highest };

    for (size_t k = 0; k < noteSourceIds.size(); ++k)
    {
        const auto* source = arrangement.getSource (noteSourceIds[k]);
        const int i = noteIndices[k];
        if (source == nullptr || i < 0 || i >= (int) source->notes.size() || i >= (int) source->transitions.size())
            continue;

        const auto& t = source->transitions[(size_t) i];
        const int from = std::max (0, (int) t.fadeInEnd);
        const int to = std::min ((int) t.fadeOutStart, (int) source->voiced.size());
        bool voiced = false;
        for (int f = from; f < to && ! voiced; ++f)
            voiced = source->voiced[(size_t) f];

        if (voiced)
        {
            const float p = source->notes[(size_t) i].pitch;
            lowest = std::min (lowest, p);
            highest = std::max (highest, p);
        }
    }
    return { lowest, highest };
}

void TrackPanel::setScaleHighlight (int rootNote, int scaleIndex)
{
    if (rootNote < 0 || scaleIndex < 0)
        scalePitchSet.clear();
    else
        scalePitchSet = getScaleNotesInRange (rootNote, scaleIndex, lowestPitch, highestPitch);
    // Reference notes are coloured by the scale: their images are rendered again.
    referenceNoteImages.clear();

    dragPitchBroadcaster.sendSynchronousChangeMessage();
    overviewDirty = true;
    notesChangedBroadcaster.sendChangeMessage();

    autoPitchCorrectPanel.updateScaleLabel();
    repaint();
}

} // namespace harlune
