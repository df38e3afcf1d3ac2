#include "foundation/ProcessingSchedule.h"

#include <gtest/gtest.h>

#include <array>

namespace harlune
{
namespace
{

// Fake client identities: only their addresses are compared.
std::array<char, 5> clientTags {};
ProcessingClient* tag (int i) { return reinterpret_cast<ProcessingClient*> (&clientTags[(size_t) i]); }

TEST (ProcessingSchedule, InsertsByDueTimeAheadOfEqualTimes)
{
    std::array<ProcessingEntry, 5> e {};
    const int64_t due[] = { 50, 10, 30, 30, 100 };
    ProcessingSchedule schedule;
    for (int i = 0; i < 5; ++i)
    {
        e[(size_t) i].client = tag (i);
        e[(size_t) i].dueTime = due[i];
        schedule.insert (e[(size_t) i]);
    }

    // 10 (1), 30 (3, inserted after 2 and so ahead of it), 30 (2), 50 (0), 100 (4)
    const std::vector<ProcessingClient*> expected { tag (1), tag (3), tag (2), tag (0), tag (4) };
    EXPECT_EQ (schedule.order(), expected);

    EXPECT_EQ (schedule.takeHead(), &e[1]);
    EXPECT_FALSE (e[1].linked);
    EXPECT_EQ (e[1].next, nullptr);

    schedule.unlink (e[4]);   // the tail
    schedule.unlink (e[2]);   // the middle
    schedule.unlink (e[2]);   // not linked: nothing
    EXPECT_EQ (schedule.order(), (std::vector<ProcessingClient*> { tag (3), tag (0) }));

    e[4].dueTime = 0;         // expedited: to the head
    schedule.insert (e[4]);
    EXPECT_EQ (schedule.head(), &e[4]);

    while (schedule.takeHead() != nullptr) {}
    EXPECT_TRUE (schedule.isEmpty());
    EXPECT_EQ (schedule.takeHead(), nullptr);
}

} // namespace
} // namespace harlune
