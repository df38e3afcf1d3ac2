/*
 * These tests convert between quarter notes and seconds, once through a plain list of tempo pairs
 * and once through cursors that read a simulated host's tempo entries and bar signatures. The
 * cursors remember their place between calls, so the tests send one cursor forward and back to
 * show that the answer doesn't depend on where it stood before.
 */
#include "model/ContextTiming.h"
#include "model/HostTimelineCursors.h"
#include "support/SimulatedHost.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (ContextTiming, SecondsForQuarterAlongTheTempoPairs)
{
    ContextTiming timing;
    // Each pair is seconds, then quarters. Quarter 3 lies halfway from 2 to 4, so it falls halfway
    // from 1 to 3 s.
    timing.tempoPairs = { { 0.0, 0.0 }, { 1.0, 2.0 }, { 3.0, 4.0 } };
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&timing, 3.0), 2.0);
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&timing, 1.0), 0.5);
    // 3 + (-2 - 4) * 1 = -3; the first segment would have given -1.
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&timing, -2.0), -3.0); // along the last segment
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&timing, 6.0), 5.0);

    ContextTiming two;
    two.tempoPairs = { { 0.0, 0.0 }, { 1.0, 2.0 } };
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&two, 10.0), 5.0);

    ContextTiming one;
    one.tempoPairs = { { 0.0, 0.0 } };
    // One pair has no slope, so the result is 0, as it is for null.
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&one, 10.0), 0.0);
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (nullptr, 10.0), 0.0);

    ContextTiming flat; // two entries at one quarter position
    flat.tempoPairs = { { 1.0, 2.0 }, { 3.0, 2.0 } };
    // The segment spans no quarters and can't be divided by; the result is the seconds of its
    // first entry.
    EXPECT_DOUBLE_EQ (contextSecondsForQuarter (&flat, 5.0), 1.0);
}

struct HostContext
{
    HostContext (std::vector<HostTempoEntry> tempos, std::vector<HostBarSignature> signatures)
        : context (host.addMusicalContext ("context", std::move (tempos), std::move (signatures)))
    {
    }

    // Declared before context, because members are initialised in this order and context refers to
    // an object the host makes.
    SimulatedHost host;
    HostMusicalContext& context;
};

TEST (TempoCursor, ConvertsTimesOnEitherSideOfTheCachedPair)
{
    // 120 quarters per minute for 10 s, then 60.
    HostContext f ({ { 0.0, 0.0 }, { 10.0, 20.0 }, { 20.0, 30.0 }, { 30.0, 40.0 } }, {});
    auto* reader = f.host.createContentReader (f.context, HostMusicalContextAccess::ContentType::tempoEntries);
    // The cursor only borrows the reader. The test gives it back to the host, after which the
    // cursor must not be used.
    TempoCursor cursor (f.host, reader);

    struct Case { double seconds; double quarters; };
    // Times past either end follow the nearest segment: 35 s is 40 + 5 quarters at the last tempo,
    // and -2 s is -4 quarters at the first.
    for (const auto& c : { Case { 5.0, 10.0 }, Case { 15.0, 25.0 }, Case { 35.0, 45.0 }, Case { -2.0, -4.0 },
                           Case { 25.0, 35.0 }, Case { 10.0, 20.0 }, Case { 0.0, 0.0 } })
        EXPECT_DOUBLE_EQ (cursor.quarterForTime (c.seconds), c.quarters) << c.seconds;

    f.host.destroyContentReader (reader);
}

TEST (SignatureCursor, CountsBeatsForwardAndBack)
{
    // 4/4 from 0, 6/8 from quarter 8 (beat 8), 3/4 from quarter 11 (beat 8 + 6 = 14).
    HostContext f ({ { 0.0, 0.0 }, { 1.0, 2.0 } }, { { 4, 4, 0.0 }, { 6, 8, 8.0 }, { 3, 4, 11.0 } });
    auto* reader = f.host.createContentReader (f.context, HostMusicalContextAccess::ContentType::barSignatures);
    SignatureCursor cursor (f.host, reader);

    cursor.moveTo (3.0);
    EXPECT_EQ (cursor.getIndex(), 0);
    EXPECT_EQ (cursor.getBeatCount(), 0.0);

    cursor.moveTo (9.0);
    EXPECT_EQ (cursor.getIndex(), 1);
    EXPECT_EQ (cursor.getSignature().denominator, 8);
    // This counts the beats up to the start of the current signature, so it stays 8 although
    // quarter 9 is two eighths further on.
    EXPECT_EQ (cursor.getBeatCount(), 8.0);

    cursor.moveTo (20.0);
    EXPECT_EQ (cursor.getIndex(), 2);
    EXPECT_EQ (cursor.getBeatCount(), 14.0);

    // Moves back over two signatures at once; the beats added on the way forward have to come off
    // again.
    cursor.moveTo (1.0);
    EXPECT_EQ (cursor.getIndex(), 0);
    EXPECT_EQ (cursor.getBeatCount(), 0.0);

    f.host.destroyContentReader (reader);
    // Catches a reader that was not given back.
    EXPECT_EQ (f.host.getLiveContentReaderCount(), 0);
}

} // namespace
} // namespace harlune
