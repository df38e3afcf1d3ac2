/*
 * Lets one process per folder hold a file lock and listen on a Unix socket, while later ones pass
 * it their start message and learn whether it was accepted. start() tries the lock first: the
 * winner replaces any old socket file and creates a Listener, and a process that finds the lock
 * held goes to handOver(). The sender closes its writing half to mark the end of the message; the
 * listener reads up to that point, answers with one byte and posts the resolved command line to
 * the message thread.
 */
#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace harlune
{

namespace
{
constexpr char accepted = 'y';
constexpr char refusedByte = 'n';
constexpr int peerDeadlineMs = 1000;    // a connected peer must have sent everything by then
constexpr int connectPatienceMs = 2000; // the lock's holder may not be listening yet
constexpr int answerPatienceMs = 3000;

// The kernel records these credentials, so the peer cannot choose them. A failed query gives
// (uid_t) -1, which is no real user and so fails the comparison with geteuid().
uid_t kernelPeerUser (int socket)
{
    ucred credentials {};
    socklen_t length = sizeof (credentials);
    if (getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof (credentials))
        return (uid_t) -1;
    return credentials.uid;
}

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName();
    const auto* bytes = path.toRawUTF8();
    const auto length = std::strlen (bytes);
    // The terminating zero must fit too. A longer path is refused, since a shortened one would
    // name another file.
    if (length >= sizeof (address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, bytes, length + 1);
    return true;
}

juce::File socketFileIn (const juce::File& folder) { return folder.getChildFile ("instance.socket"); }

/** Waits for the socket to become readable, or for a byte on the wake-up pipe (-1: none; then
    up to timeoutMs). True when the socket is readable. */
bool waitReadableOrWoken (int socket, int wakeUp, int timeoutMs)
{
    pollfd entries[2] { { socket, POLLIN, 0 }, { wakeUp, POLLIN, 0 } };
    for (;;)
    {
        // With a pipe the wait has no time limit; without one the second entry is left out and
        // timeoutMs applies. A signal only restarts the wait.
        const int result = poll (entries, wakeUp >= 0 ? 2 : 1, wakeUp >= 0 ? -1 : timeoutMs);
        if (result >= 0 || errno != EINTR)
            return result > 0 && (entries[0].revents & POLLIN) != 0;
    }
}

/** Waits up to timeoutMs for the socket to become readable. */
bool waitReadable (int socket, int timeoutMs)
{
    pollfd entry { socket, POLLIN, 0 };
    for (;;)
    {
        const int result = poll (&entry, 1, timeoutMs);
        // A hang-up or error also counts as readable; the recv that follows then reports it.
        if (result >= 0 || errno != EINTR)
            return result > 0;
    }
}

bool sendAll (int socket, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE, which would end the program.
        const auto sent = send (socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= (size_t) sent;
    }
    return true;
}

/** Makes the folder (mode 0700) when it is missing and returns it if it is private. */
juce::File privateFolderAt (const juce::File& folder)
{
    // The result is ignored because an existing folder is fine too; the check below decides in
    // either case.
    mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return SingleInstance::isPrivateFolder (folder) ? folder : juce::File();
}
} // namespace

//==================================================================================================
/** Accepts connections on its own thread and hands each good message to the message thread. */
class SingleInstance::Listener final : private juce::Thread
{
public:
    Listener (int listeningSocket, juce::File socket, std::function<uid_t (int)> peerUser,
              MessageCallback callback)
        : juce::Thread ("Instance listener"),
          listenHandle (listeningSocket),
          socketFile (std::move (socket)),
          peerUserOf (std::move (peerUser)),
          delivery (std::make_shared<Delivery> (Delivery { std::move (callback) }))
    {
        // The thread sleeps until a connection comes or the pipe wakes it to end; without a pipe
        // it looks every 100 ms whether it should end.
        if (pipe2 (wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
            wakeUp[0] = wakeUp[1] = -1;
        // Started last, because run() reads the pipe ends set above.
        startThread();
    }

    ~Listener() override
    {
        // No message posted from here on reaches the callback (both run on the message thread).
        delivery->callback = nullptr;
        // The flag is set before the byte is written, so run() finds it set when the pipe wakes
        // it.
        signalThreadShouldExit();
        if (wakeUp[1] >= 0)
        {
            const char byte = 0;
            [[maybe_unused]] const auto written = write (wakeUp[1], &byte, 1);
        }
        // Waits without limit, so that the thread is done with the handles before they are closed.
        stopThread (-1);
        for (const int end : wakeUp)
            if (end >= 0)
                close (end);
        close (listenHandle);
        unlink (socketFile.getFullPathName().toRawUTF8());
    }

private:
    // Shared with the posted calls, so that one still queued after the Listener has gone finds an
    // empty callback instead of freed memory.
    struct Delivery
    {
        MessageCallback callback;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            // False after a wake-up or a timeout; going round again checks whether the thread
            // should end.
            if (! waitReadableOrWoken (listenHandle, wakeUp[0], 100))
                continue;
            const int client = accept4 (listenHandle, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            serve (client);
            close (client);
        }
    }

    void serve (int client)
    {
        // A peer of another user gets no answer, only a closed connection.
        if (peerUserOf (client) != geteuid())
            return;

        // One byte more than a message may hold tells an oversized one apart.
        juce::HeapBlock<char> buffer (maxInstanceMessageBytes + 1);
        size_t received = 0;
        // One deadline covers the whole message, so a peer sending byte by byte cannot extend it.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) peerDeadlineMs;
        bool complete = false;
        // After exactly 65536 bytes the loop runs once more: the end of the stream then completes
        // the message, while a 65537th byte ends the loop with complete still false.
        while (received <= maxInstanceMessageBytes)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline || ! waitReadable (client, (int) (deadline - now)))
                break;
            const auto count = recv (client, buffer + received, maxInstanceMessageBytes + 1 - received, 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
            {
                // Only the sender's orderly end marks a whole message; an error or the deadline
                // leaves it incomplete.
                complete = count == 0;
                break;
            }
            received += (size_t) count;
        }

        const auto message = complete ? readInstanceMessage (buffer, received) : std::nullopt;
        // The accepting byte means that the message was well formed, not that the callback has
        // run.
        const char answer = message ? accepted : refusedByte;
        sendAll (client, &answer, 1);
        if (! message)
            return;

        juce::MessageManager::callAsync ([target = delivery, line = resolveCommandLine (*message)]
        {
            if (target->callback)
                target->callback (line);
        });
    }

    // Owned from construction on: the destructor closes it and removes the socket file.
    const int listenHandle;
    int wakeUp[2] { -1, -1 };   // read end, write end
    const juce::File socketFile;
    const std::function<uid_t (int)> peerUserOf;
    const std::shared_ptr<Delivery> delivery;
};

//==================================================================================================
SingleInstance::SingleInstance (juce::File where)
    : folder (std::move (where)), peerUserOf (kernelPeerUser)
{
}

SingleInstance::~SingleInstance()
{
    // The Listener clears a callback that posted calls read without a lock, so destruction must
    // stay on the message thread.
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The socket goes before the lock, so that no later instance sees our socket as its own.
    listener.reset();
    // Closing the handle releases the lock. The lock file stays: were it deleted, two processes
    // could each lock a different file of the same name.
    if (lockHandle >= 0)
        close (lockHandle);
}

SingleInstance::StartResult SingleInstance::start (const InstanceMessage& ourStart, MessageCallback onLaterStart)
{
    // A start that did not end in listening leaves lockHandle at -1, so start() may be called
    // again.
    jassert (lockHandle < 0);
    sockaddr_un address;
    const auto socketFile = socketFileIn (folder);
    if (folder == juce::File() || ! isPrivateFolder (folder) || ! makeAddress (socketFile, address))
        return StartResult::unavailable;

    const auto lockPath = folder.getChildFile ("instance.lock").getFullPathName();
    // O_CLOEXEC keeps child programs from inheriting the handle and with it the lock; O_NOFOLLOW
    // makes a symbolic link fail.
    const int lock = open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return StartResult::unavailable;
    if (flock (lock, LOCK_EX | LOCK_NB) != 0)
    {
        // Read before close(), which may change errno.
        const bool heldByAnother = errno == EWOULDBLOCK;
        close (lock);
        return heldByAnother ? handOver (ourStart) : StartResult::unavailable;
    }

    // Ours now: whatever socket is there was left by an instance that has ended.
    unlink (socketFile.getFullPathName().toRawUTF8());
    // bind() fails while the path exists, even with nobody listening, hence the unlink before it.
    const int listening = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0
        || bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || listen (listening, 8) != 0)
    {
        if (listening >= 0)
            close (listening);
        close (lock);
        return StartResult::unavailable;
    }

    // From here the destructor releases the lock; the failure paths above close it themselves.
    lockHandle = lock;
    listener = std::make_unique<Listener> (listening, socketFile, peerUserOf, std::move (onLaterStart));
    return StartResult::listening;
}

// Every failure here counts as refused. Connecting is retried because the holder takes the lock
// before it listens.
SingleInstance::StartResult SingleInstance::handOver (const InstanceMessage& ourStart)
{
    const auto bytes = writeInstanceMessage (ourStart);
    sockaddr_un address;
    if (bytes.isEmpty() || ! makeAddress (socketFileIn (folder), address))
        return StartResult::refused;

    int connection = -1;
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) connectPatienceMs;
    for (;;)
    {
        // Each attempt gets a fresh socket, since one whose connect failed cannot be relied on for
        // another try.
        connection = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0)
            return StartResult::refused;
        if (connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            break;
        close (connection);
        connection = -1;
        if (juce::Time::getMillisecondCounter() >= giveUp)
            return StartResult::refused;
        juce::Thread::sleep (20);
    }

    char answer = 0;
    // The order matters: the peer's user is checked before anything is sent, and only the writing
    // half is closed, which ends the message but leaves the answer readable.
    const bool answered = peerUserOf (connection) == geteuid()
                       && sendAll (connection, bytes.getData(), bytes.getSize())
                       && shutdown (connection, SHUT_WR) == 0
                       && waitReadable (connection, answerPatienceMs)
                       && recv (connection, &answer, 1, 0) == 1;
    close (connection);
    return answered && answer == accepted ? StartResult::handedOver : StartResult::refused;
}

// The temporary folder serves only when the runtime directory is unset, relative or missing. A
// Harlune folder that fails the privacy check gives an empty File instead, which start() reports
// as unavailable.
juce::File SingleInstance::defaultFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtime);
        if (path.startsWithChar ('/') && juce::File (path).isDirectory())
            return privateFolderAt (juce::File (path).getChildFile ("Harlune"));
    }
    return privateFolderAt (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("Harlune-" + juce::String ((juce::int64) geteuid())));
}

bool SingleInstance::isPrivateFolder (const juce::File& folder)
{
    // lstat does not follow a symbolic link, so a link to a folder fails. Any group or other
    // permission bit fails too: 0700 passes, 0750 leaves 050.
    struct stat info {};
    return lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

} // namespace harlune
