/*
 * Converts times to quarter positions and counts beats across signature changes, with two cursors
 * that keep their place between calls. TempoCursor interpolates along a cached pair of entries and
 * replaces the pair when a time falls outside it. SignatureCursor steps entry by entry, adding or
 * subtracting the beats it crosses.
 */
#include "model/HostTimelineCursors.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

// A null reader counts as no entries, so it is never read from.
TempoCursor::TempoCursor (HostMusicalContextAccess& accessToUse, HostMusicalContextAccess::ContentReaderRef tempoReader)
    : access (accessToUse), reader (tempoReader), count (tempoReader != nullptr ? accessToUse.getEventCount (tempoReader) : 0)
{
    if (count >= 2)
        cachePair (0);
    else if (count == 1)
        leftEntry = rightEntry = entry (0);
}

void TempoCursor::cachePair (int32_t leftIndex)
{
    left = leftIndex;
    leftEntry = entry (left);
    rightEntry = entry (left + 1);
}

double TempoCursor::quarterForTime (double seconds)
{
    if (count == 0)
        return 0.0;
    if (count == 1)
        return leftEntry.quarterPosition + (seconds - leftEntry.timePosition) * 2.0;

    // The right end is excluded: a time exactly on an entry belongs to the pair starting there,
    // except at the last entry, which starts no pair.
    const bool inside = leftEntry.timePosition <= seconds && seconds < rightEntry.timePosition;
    const bool beforeFirst = left == 0 && seconds < leftEntry.timePosition;
    const bool afterLast = left == count - 2 && seconds >= rightEntry.timePosition;

    if (! (inside || beforeFirst || afterLast))
    {
        // The last entry whose time is not later than seconds, searched on the side of the
        // cached pair where the time lies.
        int32_t lo, hi;
        if (seconds < leftEntry.timePosition)
        {
            // left is above 0 here, since beforeFirst covers the first pair, so the range holds at
            // least one entry.
            lo = 0;
            hi = left - 1;
        }
        else
        {
            lo = left + 1;
            hi = count - 1;
        }
        int32_t found = -1;
        while (lo <= hi)
        {
            const auto mid = lo + (hi - lo) / 2;
            if (entry (mid).timePosition <= seconds)
            {
                found = mid;
                lo = mid + 1;
            }
            else
            {
                hi = mid - 1;
            }
        }
        if (found < 0)
            found = 0;
        // cachePair also reads the entry after its index, hence the limit: a jump past the last of
        // 5 entries finds 4 and caches entries 3 and 4.
        cachePair (std::min (found, count - 2));
    }

    const auto span = rightEntry.timePosition - leftEntry.timePosition;
    if (span == 0.0)
        return leftEntry.quarterPosition;
    return leftEntry.quarterPosition
         + (seconds - leftEntry.timePosition) * (rightEntry.quarterPosition - leftEntry.quarterPosition) / span;
}

SignatureCursor::SignatureCursor (HostMusicalContextAccess& accessToUse,
                                  HostMusicalContextAccess::ContentReaderRef signatureReader)
    : access (accessToUse), reader (signatureReader),
      count (signatureReader != nullptr ? accessToUse.getEventCount (signatureReader) : 0)
{
    if (count > 0)
        signature = at (0);
}

HostBarSignature SignatureCursor::at (int32_t i)
{
    auto read = access.getBarSignature (reader, i);
    if (read.numerator <= 0)
        read.numerator = 4;
    if (read.denominator <= 0)
        read.denominator = 4;
    return read;
}

void SignatureCursor::moveTo (double x)
{
    if (count == 0)
        return;

    bool moved = false;
    if (x >= signature.position)
    {
        while (index + 1 < count)
        {
            const auto following = at (index + 1);
            if (following.position > x)
                break;
            // The stretch counts in beats of the signature being left: 6 quarters of 6/8 add 8 *
            // 0.25 * 6 = 12.
            beats += signature.denominator * 0.25 * (following.position - signature.position);
            ++index;
            signature = following;
            moved = true;
        }
    }
    else
    {
        while (index > 0 && signature.position > x)
        {
            const auto earlier = at (index - 1);
            // The earlier signature's denominator also counted this stretch on the way forward, so
            // stepping back takes off the same beats.
            beats -= earlier.denominator * 0.25 * (signature.position - earlier.position);
            --index;
            signature = earlier;
            moved = true;
        }
    }

    if (moved)
        beats = std::round (beats);
}

} // namespace harlune
