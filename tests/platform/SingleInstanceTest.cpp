#include "platform/SingleInstance.h"

#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace harlune
{

struct SingleInstanceProbe
{
    static void setPeerUser (SingleInstance& instance, std::function<uid_t (int)> peerUser)
    {
        instance.peerUserOf = std::move (peerUser);
    }
};

namespace test
{

namespace
{
/** A private folder of its own per test case, so that parallel cases never share a socket. */
struct InstanceFolder
{
    InstanceFolder() : folder (uniqueTestFolder ("instance"))
    {
        mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    }
    ~InstanceFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** Collects what reaches the running instance's callback. */
struct Received
{
    SingleInstance::MessageCallback callback()
    {
        return [this] (const juce::String& line) { lines.add (line); };
    }

    /** Runs the message loop until a line arrives (the listener posts it after its answer). */
    bool waitForLine()
    {
        return dispatchUntil ([this] { return ! lines.isEmpty(); });
    }

    /** Whether no line came: the listener posts a line before it closes the connection that
        brought it, so once the sender has its answer (or its end), delivering what is posted
        shows every line of that start. */
    bool noLineCame()
    {
        return dispatchPendingMessages() && lines.isEmpty();
    }

    juce::StringArray lines;
};

/** Sends raw bytes to the instance's socket and returns its one-byte answer (0 when none). */
char sendRaw (const juce::File& folder, const void* data, size_t size)
{
    const int connection = socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = folder.getChildFile ("instance.socket").getFullPathName();
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    char answer = 0;
    if (connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
    {
        const auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            const auto sent = send (connection, bytes, size, MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            bytes += sent;
            size -= (size_t) sent;
        }
        shutdown (connection, SHUT_WR);
        if (recv (connection, &answer, 1, 0) != 1)
            answer = 0;
    }
    close (connection);
    return answer;
}

using Result = SingleInstance::StartResult;
} // namespace

TEST (SingleInstance, ASecondStartHandsItsFileToTheFirst)
{
    InstanceFolder place;
    Received received;
    SingleInstance first (place.folder);
    ASSERT_EQ (first.start ({ "/", "" }, received.callback()), Result::listening);

    SingleInstance second (place.folder);
    EXPECT_EQ (second.start ({ "/home/u/music", "\"take 2.wav\"" }, {}), Result::handedOver);
    ASSERT_TRUE (received.waitForLine());
    EXPECT_EQ (received.lines, juce::StringArray ("\"/home/u/music/take 2.wav\""));

    // The first instance goes on serving later starts.
    SingleInstance third (place.folder);
    EXPECT_EQ (third.start ({ "/tmp", "/data/a.hrp" }, {}), Result::handedOver);
    received.lines.clear();
    ASSERT_TRUE (received.waitForLine());
    EXPECT_EQ (received.lines, juce::StringArray ("/data/a.hrp"));
}

TEST (SingleInstance, RefusesAnOversizedOrMalformedMessage)
{
    InstanceFolder place;
    Received received;
    SingleInstance first (place.folder);
    ASSERT_EQ (first.start ({ "/", "" }, received.callback()), Result::listening);

    // The sender does not send what the receiver would refuse...
    SingleInstance second (place.folder);
    const auto tooLong = juce::String::repeatedString ("a", (int) maxInstanceMessageBytes);
    EXPECT_EQ (second.start ({ "/tmp", tooLong }, {}), Result::refused);

    // ...and the receiver refuses it from any other sender, stopping at its bound.
    juce::MemoryOutputStream out;
    out.write ("HLI1", 4);
    out.writeInt (1);
    out.write ("/", 1);
    out.writeInt (tooLong.length());
    out << tooLong;
    EXPECT_EQ (sendRaw (place.folder, out.getData(), out.getDataSize()), 'n');
    EXPECT_EQ (sendRaw (place.folder, "HLI2", 4), 'n');

    // Still serving, and the refused messages gave no line.
    const auto good = writeInstanceMessage ({ "/tmp", "a.wav" });
    EXPECT_EQ (sendRaw (place.folder, good.getData(), good.getSize()), 'y');
    ASSERT_TRUE (received.waitForLine());
    EXPECT_EQ (received.lines, juce::StringArray ("/tmp/a.wav"));
}

TEST (SingleInstance, RefusesAPeerOfAnotherUser)
{
    InstanceFolder place;
    Received received;
    SingleInstance first (place.folder);
    SingleInstanceProbe::setPeerUser (first, [] (int) { return geteuid() + 1; });
    ASSERT_EQ (first.start ({ "/", "" }, received.callback()), Result::listening);

    SingleInstance second (place.folder);
    EXPECT_EQ (second.start ({ "/tmp", "a.wav" }, {}), Result::refused);
    EXPECT_TRUE (received.noLineCame());

    // The sender checks the listener the same way. The listener serves one connection after the
    // other, so the honest start that follows is the first line it delivers.
    InstanceFolder otherPlace;
    SingleInstance honest (otherPlace.folder);
    ASSERT_EQ (honest.start ({ "/", "" }, received.callback()), Result::listening);
    SingleInstance wary (otherPlace.folder);
    SingleInstanceProbe::setPeerUser (wary, [] (int) { return geteuid() + 1; });
    EXPECT_EQ (wary.start ({ "/tmp", "a.wav" }, {}), Result::refused);
    SingleInstance plain (otherPlace.folder);
    EXPECT_EQ (plain.start ({ "/tmp", "b.wav" }, {}), Result::handedOver);
    ASSERT_TRUE (received.waitForLine());
    EXPECT_EQ (received.lines, juce::StringArray ("/tmp/b.wav"));
}

TEST (SingleInstance, ARealPeerOfAnotherUserIsKeptOutByTheFolderAndRefusedByItsCredentials)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";

    InstanceFolder place;
    Received received;
    SingleInstance first (place.folder);
    ASSERT_EQ (first.start ({ "/", "" }, received.callback()), Result::listening);

    const auto message = writeInstanceMessage ({ "/tmp", "a.wav" });
    const auto socketPath = place.folder.getChildFile ("instance.socket").getFullPathName();
    // A child that becomes "nobody" and sends the message: 0 taken, 1 closed without an answer,
    // 2 could not connect. Only system calls after the fork.
    auto sendAsNobody = [&]
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socketPath.toRawUTF8(), sizeof (address.sun_path) - 1);
        const pid_t child = fork();
        if (child == 0)
        {
            if (setgid (65534) != 0 || setuid (65534) != 0)
                _exit (3);
            const int connection = socket (AF_UNIX, SOCK_STREAM, 0);
            if (connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
                _exit (2);
            if (send (connection, message.getData(), message.getSize(), MSG_NOSIGNAL) != (ssize_t) message.getSize())
                _exit (1);
            shutdown (connection, SHUT_WR);
            pollfd entry { connection, POLLIN, 0 };
            char answer = 0;
            _exit (poll (&entry, 1, 3000) == 1 && recv (connection, &answer, 1, 0) == 1 && answer == 'y' ? 0 : 1);
        }
        int status = 0;
        waitpid (child, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    };

    EXPECT_EQ (sendAsNobody(), 2);

    // Opened up by hand, the folder lets the other user connect: the credentials check refuses it.
    chmod (place.folder.getFullPathName().toRawUTF8(), 0711);
    chmod (socketPath.toRawUTF8(), 0777);
    EXPECT_EQ (sendAsNobody(), 1);
    EXPECT_TRUE (received.noLineCame());
}

TEST (SingleInstance, ReplacesASocketLeftBehind)
{
    InstanceFolder place;
    {
        // A socket file nobody listens on, as a crashed instance leaves it.
        const int stale = socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = place.folder.getChildFile ("instance.socket").getFullPathName();
        std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (bind (stale, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        close (stale);
        ASSERT_TRUE (place.folder.getChildFile ("instance.socket").exists());
    }

    Received received;
    SingleInstance first (place.folder);
    ASSERT_EQ (first.start ({ "/", "" }, received.callback()), Result::listening);
    SingleInstance second (place.folder);
    EXPECT_EQ (second.start ({ "/tmp", "a.wav" }, {}), Result::handedOver);
    EXPECT_TRUE (received.waitForLine());
}

TEST (SingleInstance, TheNextStartAfterAnInstanceEndsListensItself)
{
    InstanceFolder place;
    Received received;
    {
        SingleInstance first (place.folder);
        ASSERT_EQ (first.start ({ "/", "" }, {}), Result::listening);
    }
    EXPECT_FALSE (place.folder.getChildFile ("instance.socket").exists());
    SingleInstance next (place.folder);
    EXPECT_EQ (next.start ({ "/", "" }, received.callback()), Result::listening);
}

TEST (SingleInstance, OfTwoStartsAtOnceOneListensAndTheOtherHandsOver)
{
    for (int round = 0; round < 20; ++round)
    {
        InstanceFolder place;
        Received received;
        SingleInstance a (place.folder), b (place.folder);
        std::atomic<int> ready { 0 };
        Result resultA {}, resultB {};
        auto run = [&ready] (SingleInstance& instance, Result& result, const char* line, Received& target)
        {
            ready.fetch_add (1);
            while (ready.load() < 2) {}
            result = instance.start ({ "/tmp", line }, target.callback());
        };
        std::thread threadA (run, std::ref (a), std::ref (resultA), "a.wav", std::ref (received));
        std::thread threadB (run, std::ref (b), std::ref (resultB), "b.wav", std::ref (received));
        threadA.join();
        threadB.join();

        const bool aWon = resultA == Result::listening;
        ASSERT_EQ (aWon ? resultB : resultA, Result::handedOver) << "round " << round;
        ASSERT_EQ (aWon ? resultA : resultB, Result::listening) << "round " << round;
        ASSERT_TRUE (received.waitForLine());
        EXPECT_EQ (received.lines, juce::StringArray (aWon ? "/tmp/b.wav" : "/tmp/a.wav"));
    }
}

TEST (SingleInstance, DeliversNothingOnceDestroyed)
{
    InstanceFolder place;
    Received received;
    {
        SingleInstance first (place.folder);
        ASSERT_EQ (first.start ({ "/", "" }, received.callback()), Result::listening);
        SingleInstance second (place.folder);
        ASSERT_EQ (second.start ({ "/tmp", "a.wav" }, {}), Result::handedOver);
        // The message is posted, not yet delivered: the message loop has not run.
    }
    // The listener's thread has ended with the instance: everything it posted is delivered now.
    EXPECT_TRUE (received.noLineCame());
}

TEST (SingleInstance, WorksOnlyInAPrivateFolderOfOurs)
{
    InstanceFolder place;
    EXPECT_TRUE (SingleInstance::isPrivateFolder (place.folder));

    const auto open = place.folder.getChildFile ("open");
    mkdir (open.getFullPathName().toRawUTF8(), 0755);
    EXPECT_FALSE (SingleInstance::isPrivateFolder (open));
    SingleInstance inOpenFolder (open);
    EXPECT_EQ (inOpenFolder.start ({ "/", "" }, {}), Result::unavailable);

    const auto link = place.folder.getChildFile ("link");
    const auto inner = place.folder.getChildFile ("inner");
    mkdir (inner.getFullPathName().toRawUTF8(), 0700);
    ASSERT_EQ (symlink (inner.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (SingleInstance::isPrivateFolder (link));
    EXPECT_FALSE (SingleInstance::isPrivateFolder (place.folder.getChildFile ("missing")));

    // The program's own folder is private whatever the environment gives.
    const auto folder = SingleInstance::defaultFolder();
    ASSERT_NE (folder, juce::File());
    EXPECT_TRUE (SingleInstance::isPrivateFolder (folder));
}

} // namespace test
} // namespace harlune
