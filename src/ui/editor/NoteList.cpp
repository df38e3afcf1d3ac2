/*
 * Derives a list of playable notes from a source's analysis by scanning each note's frames for its
 * voiced stretch. buildNoteList does the scan and the filtering, frameLevel supplies the loudness
 * of a frame, and frameTime turns frame numbers into seconds on either the clip's or the source's
 * time axis.
 */
#include "ui/editor/NoteList.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    constexpr int minimumSpanFrames = 8;

    float frameLevel (const TrackAnalysis& a, int frame)
    {
        const auto i = (size_t) frame;
        // A frame missing from either array is silent, but it still counts in the mean.
        if (i >= a.amplitude.size() || i >= a.muteGain.size())
            return 0.0f;
        return a.amplitude[i] * a.muteGain[i];
    }

    float frameTime (const TrackAnalysis& a, const Clip* clip, int frame)
    {
        if (clip != nullptr)
            return clip->timeAtFrame (frame);
        if (a.frameTimes.empty())
            return 0.0f;
        // Clamped because a scan that reaches the end of the analysis stops one past the last
        // frame.
        return a.frameTimes[(size_t) std::clamp (frame, 0, (int) a.frameTimes.size() - 1)];
    }
}

std::vector<NoteListRecord> buildNoteList (const TrackAnalysis& a, const Clip* clip, float referenceFrequency)
{
    std::vector<NoteListRecord> records;
    const int frames = (int) a.voiced.size();
    for (const auto& note : a.notes)
    {
        const int c = std::max (0, note.start);
        const int n = std::min (note.end, frames);
        if (c >= n)
            continue;

        int e = -1; // the first voiced frame
        int g = n;  // where the scan stopped
        double sum = 0.0;
        // For a note over frames 10 to 30 that is voiced from 14 to 25, e becomes 14 and g 26. The
        // 16 frames from 10 to 25 are summed, and the record runs from frame 14 to frame 26.
        for (int i = c; i < n; ++i)
        {
            if (e < 0)
            {
                if (a.voiced[(size_t) i])
                    e = i;
            }
            else if (! a.voiced[(size_t) i])
            {
                g = i;
                break;
            }
            sum += frameLevel (a, i);
        }

        if (e < 0 || g - c < minimumSpanFrames || g <= 0)
            continue;
        // Both ends are inclusive, so touching the clip at a single frame is enough.
        if (clip != nullptr && std::max (clip->firstFrame, e) > std::min (clip->lastFrame, g))
            continue;

        NoteListRecord record;
        record.start = frameTime (a, clip, e);
        record.end = frameTime (a, clip, g);
        // Pitch 69 gives the reference itself, and 81, an octave higher, twice that.
        record.frequency = std::pow (2.0f, (note.pitch - 69.0f) / 12.0f) * referenceFrequency;
        record.pitchNumber = roundHalfAwayFromZero (note.pitch);
        // The length check above guarantees a divisor of at least 8.
        record.volume = (float) (sum / (double) (g - c));
        records.push_back (record);
    }
    return records;
}

} // namespace harlune
