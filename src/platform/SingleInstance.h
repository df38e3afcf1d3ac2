#pragma once

#include "platform/InstanceMessage.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace harlune
{

/** Keeps one running program per user. The framework hands a second start's command line to the
    running instance only on some platforms; here a Unix-domain socket does it. The instance that
    holds an exclusive lock on "instance.lock" in a private folder listens on "instance.socket"
    beside it; a later start connects, sends its working directory and command line
    (InstanceMessage) and is told whether they were taken. The lock dies with its process, so a
    socket left behind by a crash is simply replaced by the next instance, and of two starts at
    once exactly one gets the lock.

    Only peers running as our own user are served (their credentials from the kernel), a message
    longer than maxInstanceMessageBytes is refused, and a peer that does not finish within a
    second is dropped.

    Threads: destruction on the message thread; construction and start on any one thread (the
    program starts on the message thread; start may block for up to a few seconds while it hands
    over). A thread of the object's own accepts the connections; each accepted message reaches the
    callback on the message thread, and never after the object's destruction. */
class SingleInstance
{
public:
    enum class StartResult
    {
        listening,      ///< this is the one instance: later starts reach the callback
        handedOver,     ///< a running instance took our command line: this start should end
        refused,        ///< an instance runs but did not take the message (too large, no answer)
        unavailable     ///< no safe folder or socket here: run alone
    };

    /** Receives a later start's command line, relative paths made absolute (resolveCommandLine). */
    using MessageCallback = std::function<void (const juce::String& commandLine)>;

    /** folder: where the lock and the socket live; defaultFolder() for the program. */
    explicit SingleInstance (juce::File folder);
    ~SingleInstance();

    StartResult start (const InstanceMessage& ourStart, MessageCallback onLaterStart);

    /** $XDG_RUNTIME_DIR/Harlune when that variable names an absolute folder of ours, else
        Harlune-<uid> in the temporary folder (made if missing); an invalid File when the folder
        found is not a private folder of ours (see isPrivateFolder). */
    static juce::File defaultFolder();

    /** Whether the folder is a real folder (no link) owned by our user, with no access for group
        or others. */
    static bool isPrivateFolder (const juce::File& folder);

private:
    friend struct SingleInstanceProbe;
    class Listener;

    StartResult handOver (const InstanceMessage& ourStart);

    const juce::File folder;
    int lockHandle = -1;
    /** The peer check; the kernel's credentials by default, replaced by tests. */
    std::function<uid_t (int socket)> peerUserOf;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};

} // namespace harlune
