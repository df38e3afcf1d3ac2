#pragma once

#include <cstdint>
#include <vector>

namespace harlune
{

/** Where an edit of one note fades in, holds and fades out, and the core frames its pitch is
    estimated from. All values are frame numbers of the note's source; the ends are exclusive. */
struct NoteTransition
{
    int32_t fadeInStart = 0;
    int32_t fadeInEnd = 0;
    int32_t fadeOutStart = 0;
    int32_t fadeOutEnd = 0;
    int32_t coreStart = 0;
    int32_t coreEnd = 0;

    bool operator== (const NoteTransition& o) const noexcept
    {
        return fadeInStart == o.fadeInStart && fadeInEnd == o.fadeInEnd && fadeOutStart == o.fadeOutStart
            && fadeOutEnd == o.fadeOutEnd && coreStart == o.coreStart && coreEnd == o.coreEnd;
    }
    bool operator!= (const NoteTransition& o) const noexcept { return ! (*this == o); }
};

/** The weights of a transition's fade regions: fadeIn rises from 0 towards 1 over the fade-in
    frames, fadeOut falls from 1 towards 0 over the fade-out frames. */
struct FadeCurves
{
    std::vector<float> fadeIn;
    std::vector<float> fadeOut;

    bool operator== (const FadeCurves& o) const { return fadeIn == o.fadeIn && fadeOut == o.fadeOut; }
    bool operator!= (const FadeCurves& o) const { return ! (*this == o); }
};

/** The fade curves of a transition: the rising and falling halves of symmetric Hann windows,
    raised to the power 1.3. A region of length 0 (or less) gives an empty curve. */
FadeCurves makeFadeCurves (const NoteTransition& transition);

/** The transition consistency rule: overlapping fades and an inverted core are pulled back to
    P frames inside the transition (P = 10, or 0.4 of a span of 23 frames or less). */
void fixUpTransition (NoteTransition& transition);

} // namespace harlune
