#pragma once

#include "analysis/PitchTrackResult.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** The finished pitch analysis of an audio source as the host archive keeps it, field by field
    in the result's order, all little-endian:

        int64       analysisRate, the double's bit pattern
        int32 x 3   frameSize, hopSize, frameOverhang
        string      sourceKey (UTF-8, then one zero byte)
        float list  pitch                 bool list  voiced
        bool list   silentFrames          note list  sibilantRanges (first, last, 0.0f, 0, 0)
        float list  crossingRate          float list framePeak
        float list  frameLevel            note list  notes
        float list  boundaryScore         byte       channelsDiffer (0 or 1)

    Lists are an int32 count and their elements (foundation/StreamHelpers.h, a note is
    model/NoteRangeStream.h's 14 bytes). The request members are not stored.

    Pure functions; any thread. */
bool writeSourceRecord (juce::OutputStream& out, const PitchTrackResult& result);

/** Reads into result's analysis members, in order; stops at the first list that is refused or
    cut short (false), leaving that member and the ones after it as they were. */
bool readSourceRecord (juce::InputStream& in, PitchTrackResult& result);

} // namespace harlune
