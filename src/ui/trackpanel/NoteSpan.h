#pragma once

namespace harlune
{

/** A stretch of notes to preview or cycle: the first and last note-cache index, the source frames
    it covers in its clip, and the clip. Every field is -1 when there is nothing. */
struct NoteSpan
{
    int firstNote = -1;
    int lastNote = -1;
    int startFrame = -1;
    int endFrame = -1;
    int clipId = -1;

    bool isEmpty() const noexcept { return firstNote < 0 && lastNote < 0 && clipId < 0; }
    bool operator== (const NoteSpan&) const = default;
};

} // namespace harlune
