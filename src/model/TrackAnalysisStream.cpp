// The stream form of a TrackAnalysis (one element of project files, plug-in state and archives),
// the rebuilding of its derived members on reading, and the checks that decide whether a record
// read from outside can be used.

#include "foundation/StreamHelpers.h"
#include "model/Arrangement.h"
#include "model/NoteRangeStream.h"
#include "model/TrackAnalysis.h"

#include <cmath>
#include <cstring>

namespace harlune
{

namespace
{
    // The fixed tail of the record: items 23 to 29.
    constexpr int tailBytes = 1 + 1 + 8 + 1 + 4 + 4 + 4;
    // Six 32-bit integers per transition.
    constexpr int transitionBytes = 6 * 4;

    // Counts of the list items (transitions, curve lists) are bounded by what the stream can still
    // hold; a stream of unknown length is read element by element until it runs dry.
    bool countFits (juce::InputStream& input, int32_t count, int64_t bytesPerElement)
    {
        if (count < 0)
            return false;
        const auto total = input.getTotalLength();
        if (total < 0)
            return true;
        // The product is formed in 64 bits because a large count times 24 would overflow 32. With
        // 100 bytes left, 4 transitions fit (96 bytes) and 5 do not.
        return (int64_t) count * bytesPerElement <= total - input.getPosition();
    }

    // Decompressing streams may hand out fewer bytes than asked for at a time.
    bool readFully (juce::InputStream& input, uint8_t* destination, int numBytes)
    {
        int done = 0;
        while (done < numBytes)
        {
            const int got = input.read (destination + done, numBytes - done);
            // Zero or a negative result means that no more data comes; without this exit the loop
            // would never end on a short stream.
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    }

    int32_t readLittleEndianInt (const uint8_t* p)
    {
        return (int32_t) juce::ByteOrder::littleEndianInt (p);
    }

    // The bits are copied rather than reached through a cast pointer, which would break the
    // aliasing rules.
    float readLittleEndianFloat (const uint8_t* p)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (p);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    void writeFloats (juce::OutputStream& out, const std::vector<float>& values)
    {
        writeFloatVector (out, values);
    }
}

// Members are read in exactly the order in which write stores them, with no tags between them, so
// both functions must change together. A failure is not thrown: it sets readFailed, the
// constructor still completes, and validate reports it.
TrackAnalysis::TrackAnalysis (Arrangement* o, juce::InputStream& input) : owner (o)
{
    nominalFftSize = 4096;
    nominalHopSize = 256;
    activeFirst = activeLast = -1;
    workValue = 0;
    pendingFirst = pendingLast = -1;

    // A refused count leaves the stream behind it, where the next member's count is not: the
    // record ends there as truncated.
    auto check = [this] (bool read) { readFailed = readFailed || ! read; };

    sourceId = input.readInt();
    check (readFloatVector (analysedAmplitude, input));
    check (readFloatVector (amplitude, input));
    check (readFloatVector (muteGain, input));
    check (readFloatVector (rawPitch, input));
    check (readFloatVector (analysedPitch, input));
    check (readFloatVector (pitch, input));
    check (readFloatVector (formantShift, input));
    check (readFloatVector (frameTimes, input));
    check (readIntVector (frameLengths, input));
    check (readFloatVector (auxiliaryCurve, input));
    check (readFloatVector (peakLevel, input));
    check (readBoolVector (voiced, input));
    check (readBoolVector (quietMask, input));

    std::vector<int32_t> flatRanges;
    check (readIntVector (flatRanges, input));
    sibilantRanges.reserve (flatRanges.size() / 2);
    // The ranges are stored as consecutive pairs of first and last. An unpaired value at the end
    // is dropped: 3, 7, 10 gives the single range 3 to 7.
    for (size_t i = 0; i + 1 < flatRanges.size(); i += 2)
        sibilantRanges.push_back ({ flatRanges[i], flatRanges[i + 1] });

    check (readIntVector (editCounts, input));
    check (readNoteRanges (notes, input));
    check (readNoteRanges (baseNotes, input));
    check (readFloatVector (boundaryScore, input));

    const int32_t numTransitions = input.readInt();
    if (numTransitions > 0)
    {
        // The count is compared with the remaining bytes before the loop, so a false count does
        // not make the list grow. A count of zero or below leaves the list empty and is not a
        // failure in itself.
        if (! countFits (input, numTransitions, transitionBytes))
        {
            readFailed = true;
        }
        else
        {
            for (int32_t i = 0; i < numTransitions; ++i)
            {
                uint8_t bytes[transitionBytes];
                if (! readFully (input, bytes, transitionBytes))
                {
                    readFailed = true;
                    break;
                }
                transitions.push_back ({ readLittleEndianInt (bytes), readLittleEndianInt (bytes + 4),
                                         readLittleEndianInt (bytes + 8), readLittleEndianInt (bytes + 12),
                                         readLittleEndianInt (bytes + 16), readLittleEndianInt (bytes + 20) });
            }
        }
    }

    // Shared by both lists of curves. After an earlier failure it stops before adding any curve,
    // because the count just read may come from the wrong position.
    auto readCurveList = [&] (std::vector<std::vector<float>>& list) {
        const int32_t count = input.readInt();
        if (count <= 0 || readFailed)
            return;
        // Each curve is reckoned at 4 bytes or more, so 100 remaining bytes admit at most 25
        // curves.
        if (! countFits (input, count, 4))
        {
            readFailed = true;
            return;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // For a stream of unknown length this is the bound: without it, a large count would go
            // on appending empty curves after the data has run out.
            if (input.isExhausted())
            {
                readFailed = true;
                return;
            }
            list.emplace_back();
            check (readFloatVector (list.back(), input));
        }
    };

    readCurveList (curveListA);
    readCurveList (overtoneMagnitudes);

    // Zeroed so that the fields below decode from defined bytes even when the tail could not be
    // read.
    uint8_t tail[tailBytes] = {};
    if (readFailed || ! readFully (input, tail, tailBytes))
        readFailed = true;

    channelsDiffer = tail[0] != 0;
    highMeanPitch = tail[1] != 0;
    {
        // The tail is unpacked by fixed offsets: two flags at 0 and 1, the sample rate at 2 to 9,
        // a flag at 10, integers at 11 and 15, and a float at 19, which makes 23 bytes. A new
        // field must change tailBytes, these offsets and write together.
        const auto bits = juce::ByteOrder::littleEndianInt64 (tail + 2);
        std::memcpy (&sampleRate, &bits, sizeof (sampleRate));
    }
    highRate = tail[10] != 0;
    hopSize = readLittleEndianInt (tail + 11);
    fftSize = readLittleEndianInt (tail + 15);
    timeShift = readLittleEndianFloat (tail + 19);
    baseTimeShift = timeShift;

    // Derived members.
    baseAmplitude = amplitude;
    // Runs after baseAmplitude has taken the curve as it was read.
    compressAmplitudeEnvelope (-1, 0);

    // Turns a position in FFT bins into a frequency: bin 40 at 44100 Hz with an FFT size of 4096
    // is about 430.7 Hz.
    pitchHz.reserve (rawPitch.size());
    for (const auto raw : rawPitch)
        pitchHz.push_back ((float) sampleRate * (raw / (float) fftSize));

    // Apart from baseNotes, the stream holds only the current curves, so edits that were stored
    // become the base of later ones.
    basePitch = pitch;
    baseFrameTimes = frameTimes;
    baseFrameLengths = frameLengths;
    baseTransitions = transitions;

    // The fade curves are as long as the stored fade regions and the colours index the curves
    // with the stored note frames: only a sound record gets them.
    const bool sound = validate().isEmpty();
    // An unsound record still gets one empty entry per transition, so both lists keep the same
    // length.
    fadeCurves.reserve (transitions.size());
    for (const auto& t : transitions)
        fadeCurves.push_back (sound ? makeFadeCurves (t) : FadeCurves {});

    // One colour per frame must exist before updatePitchColours runs, since that indexes by frame.
    pitchColour.assign (rawPitch.size(), 1.0f);
    if (sound)
        updatePitchColours();

    baseOvertoneMagnitudes = overtoneMagnitudes;
    baseFormantShift = formantShift;
    // Seconds per frame: a hop of 256 at 44100 Hz is about 0.0058.
    frameDuration = (float) hopSize / (float) sampleRate;
}

// The way to read a record that may be damaged: it returns null unless the record passes every
// check, and the caller owns the result.
std::unique_ptr<TrackAnalysis> TrackAnalysis::read (Arrangement* owner, juce::InputStream& input)
{
    auto record = std::make_unique<TrackAnalysis> (owner, input);
    if (record->validate().isNotEmpty())
        return nullptr;
    return record;
}

// Base curves, fade curves and colours are not stored, because the reading constructor derives
// them again.
void TrackAnalysis::write (juce::OutputStream& out) const
{
    out.writeInt (sourceId);
    writeFloats (out, analysedAmplitude);
    writeFloats (out, amplitude);
    writeFloats (out, muteGain);
    writeFloats (out, rawPitch);
    writeFloats (out, analysedPitch);
    writeFloats (out, pitch);
    writeFloats (out, formantShift);
    writeFloats (out, frameTimes);
    writeIntVector (out, frameLengths);
    writeFloats (out, auxiliaryCurve);
    writeFloats (out, peakLevel);
    writeBoolVector (out, voiced);
    writeBoolVector (out, quietMask);

    // Flattened to pairs, so the list has twice as many values as there are ranges.
    std::vector<int32_t> flatRanges;
    flatRanges.reserve (sibilantRanges.size() * 2);
    for (const auto& r : sibilantRanges)
    {
        flatRanges.push_back (r.first);
        flatRanges.push_back (r.last);
    }
    writeIntVector (out, flatRanges);

    writeIntVector (out, editCounts);
    writeNoteRanges (out, notes);
    writeNoteRanges (out, baseNotes);
    writeFloats (out, boundaryScore);

    out.writeInt ((int) transitions.size());
    // The order of these six fields must match the byte offsets in the reading loop.
    for (const auto& t : transitions)
        for (const auto v : { t.fadeInStart, t.fadeInEnd, t.fadeOutStart, t.fadeOutEnd, t.coreStart, t.coreEnd })
            out.writeInt (v);

    out.writeInt ((int) curveListA.size());
    for (const auto& curve : curveListA)
        writeFloats (out, curve);

    out.writeInt ((int) overtoneMagnitudes.size());
    for (const auto& curve : overtoneMagnitudes)
        writeFloats (out, curve);

    // These seven values form the fixed tail. Flags take one byte each and numbers are
    // little-endian, as the reader expects.
    out.writeBool (channelsDiffer);
    out.writeBool (highMeanPitch);
    out.writeDouble (sampleRate);
    out.writeBool (highRate);
    out.writeInt (hopSize);
    out.writeInt (fftSize);
    out.writeFloat (timeShift);
}

// Returns an empty string for a usable record, otherwise a message for the first check that fails.
juce::String TrackAnalysis::validate() const
{
    // Tested first because, after a failed read, the lengths below would only report consequences
    // of it.
    if (readFailed)
        return "the record ends early or announces more elements than it holds";

    // The condition is negated as a whole, so a NaN sample rate is refused along with infinite,
    // zero and negative ones.
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || hopSize <= 0 || fftSize <= 0)
        return "unusable sample rate, hop size or FFT size";

    // The raw pitch curve defines the number of frames, and every curve in this table must match
    // it because they share frame indices.
    const auto n = rawPitch.size();
    const std::pair<const char*, size_t> perFrame[] = {
        { "analysed pitch", analysedPitch.size() }, { "pitch", pitch.size() },
        { "formant shift", formantShift.size() },   { "frame times", frameTimes.size() },
        { "frame lengths", frameLengths.size() },   { "edit counts", editCounts.size() },
        { "voicing", voiced.size() },               { "quiet mask", quietMask.size() },
    };
    for (const auto& [what, size] : perFrame)
        if (size != n)
            return juce::String (what) + " has " + juce::String ((juce::int64) size) + " values for "
                 + juce::String ((juce::int64) n) + " frames";

    // The amplitude curves are compared only with each other, not with the frame count.
    if (amplitude.size() != analysedAmplitude.size() || muteGain.size() != amplitude.size())
        return "the amplitude curves differ in length";

    const auto frames = (int64_t) n;
    // The frame count itself is allowed because ends are exclusive: in 100 frames a note from 90
    // to 100 is valid.
    auto inFrames = [frames] (int64_t v) { return v >= 0 && v <= frames; };

    for (const auto* list : { &notes, &baseNotes })
        for (const auto& note : *list)
            if (! inFrames (note.start) || ! inFrames (note.end) || note.start > note.end)
                return "a note lies outside the frames";

    // Transitions are looked up by note index, so each note needs exactly one.
    if (transitions.size() != notes.size())
        return "the transitions do not match the notes";

    for (const auto& t : transitions)
        for (const auto v : { t.fadeInStart, t.fadeInEnd, t.fadeOutStart, t.fadeOutEnd, t.coreStart, t.coreEnd })
            if (! inFrames (v))
                return "a transition lies outside the frames";

    for (const auto& r : sibilantRanges)
        if (r.first < 0 || r.first > r.last || r.last >= frames)
            return "a sibilant range lies outside the frames";

    return {};
}

} // namespace harlune
