/*
 * Feeds hand-filled host identities to hostKindFor, which maps check results and a host path to a
 * HostKind, and then exercises the override that detectHostKind answers with. The first test
 * passes its input in, so it doesn't depend on the running process. The second does depend on it,
 * and changes state that outlives the call.
 */
#include "platform/HostKind.h"

#include <gtest/gtest.h>

namespace harlune
{

TEST (HostKind, NamedChecksAndTheHostNameGiveTheKind)
{
    struct Case
    {
        HostIdentity identity;
        HostKind expected;
    };
    // Rows with no check set are decided by the path alone. LUNA and luna.exe both match but
    // lunatic doesn't, so a prefix is not enough.
    const Case cases[] = {
        { { true, false, false, "/Applications/GarageBand.app" }, HostKind::garageBand },
        { { false, true, false, "/Applications/Logic Pro X.app" }, HostKind::logicPro },
        { { false, false, true, "/usr/bin/reaper" }, HostKind::reaper },
        { { false, false, false, "/opt/luna/LUNA" }, HostKind::luna },
        { { false, false, false, "C:/Program Files/LUNA/luna.exe" }, HostKind::luna },
        { { false, false, false, "/opt/lunatic/lunatic" }, HostKind::other },
        { { false, false, false, "/usr/bin/ardour7" }, HostKind::other },
        { { false, false, false, "/usr/lib/ardour7/ardour-7.3.0~ds0", false, false, false, true }, HostKind::ardour },
        { { false, false, false, "/usr/lib/ardour7/luasession" }, HostKind::ardour },
        { { false, false, false, "/Applications/Digital Performer.app", true }, HostKind::digitalPerformer },
        { { false, false, false, "/opt/Steinberg/Nuendo", false, false, true }, HostKind::cubaseOrNuendo },
        { { false, false, false, "" }, HostKind::other },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hostKindFor (c.identity), c.expected) << c.identity.hostPath;
}

TEST (HostKind, TheOverrideIsAnsweredUntilCleared)
{
    // Taken before the override is set, so that clearing can be compared with it.
    const auto detected = detectHostKind();
    setHostKindOverride (HostKind::reaper);
    EXPECT_EQ (detectHostKind(), HostKind::reaper);
    // Leaving the override set would make later detectHostKind calls in this process answer
    // reaper.
    setHostKindOverride (std::nullopt);
    EXPECT_EQ (detectHostKind(), detected);
    // A test binary is no plug-in host.
    EXPECT_EQ (detected, HostKind::other);
    EXPECT_TRUE (isLogicOrGarageBand (HostKind::logicPro));
    EXPECT_FALSE (isLogicOrGarageBand (HostKind::reaper));
}

} // namespace harlune
