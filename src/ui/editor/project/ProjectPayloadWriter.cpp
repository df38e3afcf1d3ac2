// Writing a ProjectRecord as a project payload, field by field in file order.

#include "ui/editor/project/ProjectPayload.h"

#include <limits>

namespace harlune
{

namespace
{
    /** Collects whether every write went through, so the fields read as a plain list. */
    class PayloadWriter
    {
    public:
        explicit PayloadWriter (juce::OutputStream& o) : out (o) {}

        bool succeeded() const noexcept { return ok; }

        // The write stands before && ok so that it is attempted even after an earlier failure; the
        // other order would skip it. Once false, ok stays false.
        void int32 (int32_t v) { ok = out.writeInt (v) && ok; }
        void float32 (float v) { ok = out.writeFloat (v) && ok; }
        void float64 (double v) { ok = out.writeDouble (v) && ok; }
        void boolean (bool v) { ok = out.writeBool (v) && ok; }
        // Writes the UTF-8 bytes and a closing 0, which is the form readString looks for. An empty
        // string is one byte.
        void string (const juce::String& v) { ok = out.writeString (v) && ok; }

        void count (size_t n)
        {
            // A larger size would not survive the cast: 2147483648 becomes negative, which the
            // reader takes as an empty list. The count is still written, but the payload is
            // reported as failed.
            if (n > (size_t) std::numeric_limits<int32_t>::max())
                ok = false;
            int32 ((int32_t) n);
        }

        void floatSequence (const std::vector<float>& values)
        {
            count (values.size());
            for (const auto v : values)
                float32 (v);
        }

        void analysis (const TrackAnalysis& a)
        {
            const auto before = out.getPosition();
            a.write (out);
            // No result of a.write is used, so the stream's position is the evidence: if it has
            // not moved forward, the record counts as not written. The stream must therefore
            // report a position that advances with its writes.
            ok = ok && out.getPosition() > before;
        }

    private:
        juce::OutputStream& out;
        bool ok = true;
    };

    // Any change here has to be matched in readPlayer and in playerRecordBytes, which counts on
    // these 47 bytes: 16 for the first three fields, 28 for seven integers and 3 for the flags.
    void writePlayer (PayloadWriter& w, const ProjectPlayerRecord& p)
    {
        w.int32 (p.frameSize);
        w.int32 (p.hopSize);
        w.float64 (p.sampleRate);
        w.int32 (p.sourceId);
        w.int32 (p.clipStart);
        w.int32 (p.clipEnd);
        w.int32 (p.sourceOffset);
        w.int32 (p.nextClipPosition);
        w.int32 (p.leadIn);
        w.int32 (p.tailLength);
        w.boolean (p.fadeInAtStart);
        w.boolean (p.fadeOutAtEnd);
        w.boolean (p.sourceFlag);
    }

    void writeTrackSection (PayloadWriter& w, const ProjectTrackSection& s)
    {
        // This count serves two passes. The first writes ids and paths, the second the players,
        // which get no count of their own.
        w.count (s.tracks.size());
        for (const auto& t : s.tracks)
        {
            w.int32 (t.trackId);
            w.string (t.path);
        }
        // Must walk the tracks in the same order as above, since the reader matches players to
        // tracks by position alone.
        for (const auto& t : s.tracks)
            writePlayer (w, t.player);

        w.count (s.sourceBindings.size());
        for (const auto& [trackId, key] : s.sourceBindings)
        {
            w.int32 (trackId);
            w.string (key);
        }

        w.count (s.keyTracks.size());
        // The key goes before the id here, the opposite of the source bindings, and the reader
        // expects exactly that.
        for (const auto& [key, trackId] : s.keyTracks)
        {
            w.string (key);
            w.int32 (trackId);
        }

        w.count (s.regionTrackIds.size());
        for (const auto id : s.regionTrackIds)
            w.int32 (id);
    }

    void writeAnalysesAndClips (PayloadWriter& w, const ProjectRecord& r)
    {
        // Null analyses are skipped below, so they must be left out of the count as well. With
        // three entries of which one is null, the count is 2. Writing 3 would make the reader take
        // the clip count for a source id.
        size_t numAnalyses = 0;
        for (const auto& entry : r.analyses)
            numAnalyses += entry.second != nullptr ? 1 : 0;
        w.count (numAnalyses);
        for (const auto& [sourceId, analysis] : r.analyses)
        {
            if (analysis == nullptr)
                continue;
            w.int32 (sourceId);
            w.analysis (*analysis);
        }

        w.count (r.clips.size());
        // The map is walked in ascending clip id, so the order in which clips were inserted does
        // not affect the bytes.
        for (const auto& [clipId, c] : r.clips)
        {
            w.int32 (clipId);
            w.int32 (c.sourceId);
            w.float64 (c.position);
            w.float64 (c.endTime);
            w.float64 (c.hostEndTime);
            w.float64 (c.offset);
            w.float64 (c.sourceEnd);
            w.float64 (c.rate);
            w.int32 (c.firstFrame);
            w.int32 (c.lastFrame);
            w.string (c.name);
        }
    }

    void writeMidiReference (PayloadWriter& w, const ProjectRecord& r)
    {
        w.string (r.midiPath);
        w.float64 (r.midiTempo);
        w.int32 (r.midiNumerator);
        w.int32 (r.midiDenominator);
        w.count (r.midiTracks.size());
        for (const auto& track : r.midiTracks)
        {
            w.string (track.name);
            // Each track's notes follow their own count directly, so the next track's name starts
            // right after the last note. A track without notes still writes a 0 here.
            w.count (track.notes.size());
            for (const auto& note : track.notes)
            {
                w.float32 (note.start);
                w.float32 (note.length);
                w.int32 (note.noteNumber);
                w.float32 (note.velocity);
            }
        }
        w.int32 (r.midiTrackId);
        w.boolean (r.showMidiReference);
        w.float64 (r.midiTranspose);
    }

    // The order is the file's and not that of the record's members: tempo and reference frequency
    // are declared with the document's data but are written here, after the harmony timelines.
    void writeViewAndControls (PayloadWriter& w, const ProjectRecord& r)
    {
        w.float64 (r.tempo);
        w.float32 (r.referenceFrequency);

        w.float64 (r.horizontalZoom);
        w.float64 (r.amplitudeZoom);
        w.float64 (r.verticalZoom);
        w.int32 (r.viewX);
        w.int32 (r.viewY);
        w.boolean (r.colourRelativeToNote);
        w.boolean (r.initialVerticalZoomDone);

        w.boolean (r.beatsOn);
        w.boolean (r.useHostTempo);
        w.string (r.beatText);
        w.string (r.bpmText);
        w.int32 (r.gridId);
        w.boolean (r.chromaticOn);
        w.string (r.refFreqText);
        w.int32 (r.scaleNoteId);
        w.int32 (r.scaleId);
        w.int32 (r.detectedRoot);
        w.int32 (r.detectedScaleIndex);
        w.count (r.detectedScales.size());
        for (const auto& candidate : r.detectedScales)
        {
            w.int32 (candidate.root);
            w.int32 (candidate.scaleIndex);
            w.float32 (candidate.score);
        }
        w.int32 (r.doubleClickSnapId);
        w.float32 (r.mainVoicePitch);
        w.float32 (r.mainVoiceFormant);
        w.float32 (r.mainVoiceVolume);
        w.float32 (r.mainVoicePan);

        // Written in the middle of the controls because the reader calls readMidiReference at the
        // same point.
        writeMidiReference (w, r);

        w.boolean (r.cycleOn);
        w.boolean (r.linkPlaybackOn);
        w.boolean (r.noteModeOn);
        w.float64 (r.volume);
    }
}

bool writeProjectPayload (juce::OutputStream& out, const ProjectRecord& r)
{
    PayloadWriter w (out);

    // The constant is written and not r.version, because the layout below is the one this code
    // produces, whatever version the record was read from.
    w.int32 (ProjectRecord::currentVersion);
    w.string (r.documentId);
    w.float64 (r.outputSampleRate);
    w.string (r.sourceAudioPath);
    writeTrackSection (w, r.trackSection);
    w.floatSequence (r.processingRegions);
    writeAnalysesAndClips (w, r);
    // Holds the place of the integer that the reader consumes and drops before the timelines.
    w.int32 (0);   // reserved

    w.count (r.harmonyTimelines.size());
    for (const auto& points : r.harmonyTimelines)
    {
        // Counts pairs and not floats: three points write a 3 followed by six floats, 24 bytes in
        // all.
        w.count (points.size());
        for (const auto& [first, second] : points)
        {
            w.float32 (first);
            w.float32 (second);
        }
    }

    writeViewAndControls (w, r);

    w.count (r.voices.size());
    for (const auto& v : r.voices)
    {
        w.float32 (v.volume);
        w.float32 (v.pan);
        w.float32 (v.pitch);
        w.float32 (v.formants);
        w.float32 (v.phase);
        w.boolean (v.solo);
        w.boolean (v.mute);
    }
    w.int32 (r.lastAnalysisValue);
    // Taken from the list, so r.voiceCount is not consulted. A record with four voices and a
    // voiceCount of 0 writes 4 here.
    w.count (r.voices.size());
    w.boolean (r.trackBuilderRan);

    // Failures do not stop the writing above, so on false the stream may already hold part of a
    // payload, and the caller has to discard it.
    return w.succeeded();
}

} // namespace harlune
