// Parsing a project payload into a ProjectRecord. The payload is taken into memory whole, then
// read through a cursor that fails, once and for good, at the first value that is not there.

#include "ui/editor/project/ProjectPayload.h"

#include <cstring>
#include <limits>

namespace harlune
{

namespace
{
    // The fewest bytes one element of each list can take, which bounds its count.
    constexpr size_t playerRecordBytes = 4 + 4 + 8 + 7 * 4 + 3;
    // The player is counted here although it is stored after all the ids and paths, because each
    // listed track still costs one player later on. That makes 4 + 1 + 47 = 52 bytes, so a count
    // of 3 needs at least 156 bytes left.
    constexpr size_t trackBytes = 4 + 1 + playerRecordBytes;      // id, empty path, player
    constexpr size_t bindingBytes = 4 + 1;                        // id, empty key
    // An empty string still takes its 0 byte, which is the 1 in these sums. A minimum set too high
    // would reject valid short lists, so a change to an element's layout has to change its
    // constant too.
    constexpr size_t keyTrackBytes = 1 + 4;                       // empty key, id
    constexpr size_t analysisEntryBytes = 4 + 111;                // id, the smallest analysis record
    constexpr size_t clipBytes = 4 + 4 + 6 * 8 + 2 * 4 + 1;       // id, record with an empty name
    constexpr size_t pointBytes = 8;
    constexpr size_t scaleCandidateBytes = 12;
    constexpr size_t midiTrackBytes = 1 + 4;                      // empty name, no notes
    constexpr size_t midiNoteBytes = 16;
    constexpr size_t voiceBytes = 5 * 4 + 2;

    // Reads values in sequence from a block it does not own, so the block must outlive the cursor
    // and keep its storage. After a failure the position stays put and reads give zero, false,
    // empty or null. Callers can therefore read plain fields in a row and test failed() once at
    // the end.
    class PayloadCursor
    {
    public:
        explicit PayloadCursor (const juce::MemoryBlock& block)
            : data (static_cast<const uint8_t*> (block.getData())), size (block.getSize())
        {
        }

        bool failed() const noexcept { return hasFailed; }
        void fail() noexcept { hasFailed = true; }
        // Cannot wrap below zero, because position moves only over bytes already found to lie
        // inside the block.
        size_t remaining() const noexcept { return size - position; }
        size_t consumed() const noexcept { return position; }

        int32_t readInt()
        {
            // Zeroed first because take() leaves the destination untouched on failure, so a
            // missing value reads as 0.
            uint8_t bytes[4] {};
            take (bytes, sizeof (bytes));
            return (int32_t) juce::ByteOrder::littleEndianInt (bytes);
        }

        float readFloat()
        {
            // The bits are put into host byte order as an integer and then copied, so the float
            // keeps its exact stored pattern without a numeric conversion.
            const auto bits = (uint32_t) readInt();
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        double readDouble()
        {
            uint8_t bytes[8] {};
            take (bytes, sizeof (bytes));
            const auto bits = juce::ByteOrder::littleEndianInt64 (bytes);
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        bool readBool()
        {
            uint8_t byte = 0;
            take (&byte, 1);
            return byte != 0;
        }

        /** UTF-8 up to a 0 byte. A string that runs to the end of the payload fails, and so does
            one that is not UTF-8 as the writer makes it (the bytes must be those the decoded text
            would be written as: no stray or overlong sequences). */
        juce::String readString()
        {
            // Without this test a string could still be found after an earlier failure. With 3
            // bytes left, a failed double leaves the position where it was, and the search below
            // would start on those 3 bytes.
            if (hasFailed)
                return {};
            const auto* start = data + position;
            const auto* end = static_cast<const uint8_t*> (std::memchr (start, 0, remaining()));
            // The length has to fit the int that fromUTF8 takes. The search covers only the bytes
            // left, so a missing terminator gives null instead of running past the block.
            if (end == nullptr || end - start > std::numeric_limits<int>::max())
            {
                fail();
                return {};
            }
            const auto length = (size_t) (end - start);
            auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (start), (int) length);
            // The lengths are compared first, so memcmp runs only when both sides hold that many
            // bytes.
            if (text.getNumBytesAsUTF8() != length || std::memcmp (text.toRawUTF8(), start, length) != 0)
            {
                fail();
                return {};
            }
            // The extra 1 steps over the terminator, so an empty string moves the position by one
            // byte.
            position += length + 1;
            return text;
        }

        /** A list's count: below 1 is an empty list; more elements of at least elementBytes each
            than the bytes left fails. */
        int32_t readCount (size_t elementBytes)
        {
            const auto count = readInt();
            // A negative count such as -5 is an empty list and not a failure; only a count that is
            // itself cut off leaves the cursor failed.
            if (hasFailed || count < 1)
                return 0;
            // The product is taken in 64 bits so that a large count cannot wrap around and pass.
            // For voices of 22 bytes, a count of 1000 needs 22000 bytes, and 21999 left is a
            // failure. This also limits what a false count can make a caller allocate or loop
            // over.
            if ((uint64_t) count * elementBytes > remaining())
            {
                fail();
                return 0;
            }
            return count;
        }

        std::vector<float> readFloatSequence()
        {
            // The vector can be sized at once because readCount has already found 4 bytes for each
            // element. For the same reason the loop needs no failure test.
            std::vector<float> values ((size_t) readCount (4));
            for (auto& v : values)
                v = readFloat();
            return values;
        }

        /** One analysis record through the model's own reader, over the bytes left. */
        std::unique_ptr<TrackAnalysis> readAnalysis()
        {
            if (hasFailed)
                return nullptr;
            // The stream reads the cursor's bytes in place, without a copy, and sees nothing
            // before the current position.
            juce::MemoryInputStream in (data + position, remaining(), false);
            auto analysis = TrackAnalysis::read (nullptr, in);
            // The analysis has no length in front of it here, so the place where its reader
            // stopped is the only sign of where the next field starts.
            position += (size_t) in.getPosition();
            if (analysis == nullptr || analysis->wasTruncated())
            {
                fail();
                return nullptr;
            }
            return analysis;
        }

    private:
        void take (uint8_t* destination, size_t numBytes)
        {
            // All or nothing: a value that does not fit copies no part of itself. Comparing with
            // remaining() avoids the sum position + numBytes, which could overflow.
            if (hasFailed || numBytes > remaining())
            {
                hasFailed = true;
                return;
            }
            std::memcpy (destination, data + position, numBytes);
            position += numBytes;
        }

        const uint8_t* data;
        size_t size;
        size_t position = 0;
        bool hasFailed = false;
    };

    /** The payload stream in memory; false when it is larger than a payload can be. */
    bool readWholePayload (juce::InputStream& in, juce::MemoryBlock& block)
    {
        constexpr int chunkBytes = 1 << 16;
        // Writes into the caller's block from its start, replacing what it held.
        juce::MemoryOutputStream collected (block, false);
        juce::HeapBlock<char> chunk (chunkBytes);
        for (;;)
        {
            const int got = in.read (chunk.get(), chunkBytes);
            // Zero or a negative result ends the loop. A stream that stops early therefore leaves
            // a short block, and the cursor fails at the first field that is missing from it.
            if (got <= 0)
                break;
            // Tested before the write, so the collected data never passes the limit. Exactly 1 GiB
            // is accepted: 16384 full chunks of 65536 bytes go in, and one more byte is refused.
            if ((juce::int64) collected.getDataSize() + got > maxProjectPayloadBytes)
                return false;
            collected.write (chunk.get(), (size_t) got);
        }
        collected.flush();
        // The cursor takes the block's size as the payload's length, so the size has to be the
        // bytes received and not any spare room from growing.
        block.setSize (collected.getDataSize());
        return true;
    }

    // Reads the 47 bytes that writePlayer writes, in the same order. It makes no failure test: a
    // cut leaves zeros in the remaining fields, and the caller's final check discards them.
    ProjectPlayerRecord readPlayer (PayloadCursor& c)
    {
        ProjectPlayerRecord p;
        p.frameSize = c.readInt();
        p.hopSize = c.readInt();
        p.sampleRate = c.readDouble();
        p.sourceId = c.readInt();
        p.clipStart = c.readInt();
        p.clipEnd = c.readInt();
        p.sourceOffset = c.readInt();
        p.nextClipPosition = c.readInt();
        p.leadIn = c.readInt();
        p.tailLength = c.readInt();
        p.fadeInAtStart = c.readBool();
        p.fadeOutAtEnd = c.readBool();
        p.sourceFlag = c.readBool();
        return p;
    }

    void readTrackSection (PayloadCursor& c, ProjectTrackSection& section)
    {
        // The ids and paths come first, then the players in the same order without a count.
        const auto numTracks = c.readCount (trackBytes);
        // The failure test is needed although the count was checked, since that check assumes
        // empty paths. Longer paths can use up the bytes before the last track.
        for (int32_t i = 0; i < numTracks && ! c.failed(); ++i)
        {
            ProjectTrack track;
            track.trackId = c.readInt();
            track.path = c.readString();
            section.tracks.push_back (std::move (track));
        }
        // Runs over the tracks actually read, so the players pair up with them by position. Each
        // player depends on all the ids and paths having been consumed first.
        for (auto& track : section.tracks)
            track.player = readPlayer (c);

        const auto numBindings = c.readCount (bindingBytes);
        for (int32_t i = 0; i < numBindings && ! c.failed(); ++i)
        {
            // Read into a local first because C++ does not fix the order in which function
            // arguments are evaluated. With both reads inside the call, the string could be taken
            // before the id.
            const auto trackId = c.readInt();
            section.sourceBindings.emplace_back (trackId, c.readString());
        }

        const auto numKeys = c.readCount (keyTrackBytes);
        for (int32_t i = 0; i < numKeys && ! c.failed(); ++i)
        {
            // The order is the reverse of the bindings above: key first, then id. The local again
            // pins that order.
            auto key = c.readString();
            section.keyTracks.emplace_back (std::move (key), c.readInt());
        }

        const auto numRegionTracks = c.readCount (4);
        for (int32_t i = 0; i < numRegionTracks && ! c.failed(); ++i)
            section.regionTrackIds.push_back (c.readInt());
    }

    void readAnalysesAndClips (PayloadCursor& c, ProjectRecord& r)
    {
        const auto numAnalyses = c.readCount (analysisEntryBytes);
        for (int32_t i = 0; i < numAnalyses && ! c.failed(); ++i)
        {
            const auto sourceId = c.readInt();
            auto analysis = c.readAnalysis();
            // Null comes only with a failed cursor, so the map receives no empty entries. If a
            // source id occurs twice, the later analysis replaces the earlier one.
            if (analysis != nullptr)
                r.analyses[sourceId] = std::move (analysis);
        }

        const auto numClips = c.readCount (clipBytes);
        for (int32_t i = 0; i < numClips && ! c.failed(); ++i)
        {
            const auto clipId = c.readInt();
            ProjectClipRecord clip;
            clip.sourceId = c.readInt();
            clip.position = c.readDouble();
            clip.endTime = c.readDouble();
            clip.hostEndTime = c.readDouble();
            clip.offset = c.readDouble();
            clip.sourceEnd = c.readDouble();
            clip.rate = c.readDouble();
            clip.firstFrame = c.readInt();
            clip.lastFrame = c.readInt();
            clip.name = c.readString();
            // A repeated clip id keeps the last clip read, so the map can end up smaller than the
            // stored count.
            r.clips[clipId] = std::move (clip);
        }
    }

    void readMidiReference (PayloadCursor& c, ProjectRecord& r)
    {
        r.midiPath = c.readString();
        r.midiTempo = c.readDouble();
        r.midiNumerator = c.readInt();
        r.midiDenominator = c.readInt();
        const auto numTracks = c.readCount (midiTrackBytes);
        for (int32_t i = 0; i < numTracks && ! c.failed(); ++i)
        {
            ProjectMidiTrack track;
            track.name = c.readString();
            // Checked against the bytes left at this point, after the name. Ten notes need 160
            // bytes, whatever the outer track count promised.
            const auto numNotes = c.readCount (midiNoteBytes);
            for (int32_t n = 0; n < numNotes && ! c.failed(); ++n)
            {
                ProjectMidiNote note;
                note.start = c.readFloat();
                note.length = c.readFloat();
                note.noteNumber = c.readInt();
                note.velocity = c.readFloat();
                track.notes.push_back (note);
            }
            // A track cut off among its notes is still added here; that does no harm to callers
            // because a failed payload returns no record.
            r.midiTracks.push_back (std::move (track));
        }
        r.midiTrackId = c.readInt();
        r.showMidiReference = c.readBool();
        r.midiTranspose = c.readDouble();
    }

    void readViewAndControls (PayloadCursor& c, ProjectRecord& r)
    {
        r.tempo = c.readDouble();
        r.referenceFrequency = c.readFloat();

        r.horizontalZoom = c.readDouble();
        r.amplitudeZoom = c.readDouble();
        r.verticalZoom = c.readDouble();
        r.viewX = c.readInt();
        r.viewY = c.readInt();
        r.colourRelativeToNote = c.readBool();
        r.initialVerticalZoomDone = c.readBool();

        r.beatsOn = c.readBool();
        r.useHostTempo = c.readBool();
        r.beatText = c.readString();
        r.bpmText = c.readString();
        r.gridId = c.readInt();
        r.chromaticOn = c.readBool();
        r.refFreqText = c.readString();
        r.scaleNoteId = c.readInt();
        r.scaleId = c.readInt();
        r.detectedRoot = c.readInt();
        r.detectedScaleIndex = c.readInt();
        const auto numCandidates = c.readCount (scaleCandidateBytes);
        for (int32_t i = 0; i < numCandidates && ! c.failed(); ++i)
        {
            ScaleCandidate candidate;
            candidate.root = c.readInt();
            candidate.scaleIndex = c.readInt();
            candidate.score = c.readFloat();
            r.detectedScales.push_back (candidate);
        }
        r.doubleClickSnapId = c.readInt();
        r.mainVoicePitch = c.readFloat();
        r.mainVoiceFormant = c.readFloat();
        r.mainVoiceVolume = c.readFloat();
        r.mainVoicePan = c.readFloat();

        // The MIDI block lies between the main voice values and the control bar flags in the file,
        // so this call cannot move without shifting the fields after it.
        readMidiReference (c, r);

        r.cycleOn = c.readBool();
        r.linkPlaybackOn = c.readBool();
        r.noteModeOn = c.readBool();
        r.volume = c.readDouble();
    }
}

ProjectReadResult readProjectPayload (juce::InputStream& payload, const juce::String& openDocumentId)
{
    juce::MemoryBlock block;
    if (! readWholePayload (payload, block))
        return { ProjectReadStatus::damaged, nullptr };

    // The cursor points into block, which must not be resized or refilled from here on.
    PayloadCursor c (block);
    auto r = std::make_unique<ProjectRecord>();

    r->version = c.readInt();
    // Tested before the version is compared, because a missing version reads as 0 and would
    // otherwise pass as an old one.
    if (c.failed())
        return { ProjectReadStatus::damaged, nullptr };
    if (r->version >= 2)
        return { ProjectReadStatus::newerVersion, nullptr };

    r->documentId = c.readString();
    if (c.failed())
        return { ProjectReadStatus::damaged, nullptr };
    // An empty open id switches the comparison off; otherwise a payload whose own id is empty
    // would count as the open document.
    if (openDocumentId.isNotEmpty() && r->documentId == openDocumentId)
        return { ProjectReadStatus::sameDocument, nullptr };

    r->outputSampleRate = c.readDouble();
    r->sourceAudioPath = c.readString();
    readTrackSection (c, r->trackSection);
    r->processingRegions = c.readFloatSequence();
    readAnalysesAndClips (c, *r);
    // The value is dropped, but its 4 bytes must be consumed or the timeline count would be read
    // from them.
    c.readInt();   // reserved

    // The smallest timeline is its own point count with no points, hence 4 bytes.
    const auto numTimelines = c.readCount (4);
    for (int32_t i = 0; i < numTimelines && ! c.failed(); ++i)
    {
        // The reference stays valid through the inner loop, which adds points to this timeline but
        // no further timelines.
        auto& points = r->harmonyTimelines.emplace_back();
        const auto numPoints = c.readCount (pointBytes);
        for (int32_t p = 0; p < numPoints && ! c.failed(); ++p)
        {
            const auto first = c.readFloat();
            points.emplace_back (first, c.readFloat());
        }
    }

    readViewAndControls (c, *r);

    const auto numVoices = c.readCount (voiceBytes);
    for (int32_t i = 0; i < numVoices && ! c.failed(); ++i)
    {
        ProjectVoiceRecord v;
        v.volume = c.readFloat();
        v.pan = c.readFloat();
        v.pitch = c.readFloat();
        v.formants = c.readFloat();
        v.phase = c.readFloat();
        v.solo = c.readBool();
        v.mute = c.readBool();
        r->voices.push_back (v);
    }
    r->lastAnalysisValue = c.readInt();
    // Kept as stored; the voices read above were governed by the count in front of them.
    r->voiceCount = c.readInt();
    r->trackBuilderRan = c.readBool();

    // One test covers all fields since the id, because a failure is never cleared. Returning here
    // destroys the partly filled record.
    if (c.failed())
        return { ProjectReadStatus::damaged, nullptr };
    // Bytes after the last field are no failure. The length tells the caller where the payload
    // ended within what was read.
    return { ProjectReadStatus::loaded, std::move (r), c.consumed() };
}

} // namespace harlune
