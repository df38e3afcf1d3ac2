#pragma once

// How a test waits: for a condition, never for a time. What another thread or the message loop
// must bring about is waited for until it holds, within a bound of seconds that only a fault
// reaches (a loaded machine under the sanitizers may be twenty times slower than a quiet one).
// A time inside a behaviour comes from a clock the test steps (SteppedClock.h) or from a framework
// timer the test fires itself, never from the wall clock.

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace harlune::test
{

/** How long a wait may take before the test fails: long enough for any machine. */
inline constexpr std::chrono::seconds waitBound { 60 };
/** The same in milliseconds, for the framework's waits (juce::WaitableEvent::wait). */
inline constexpr int waitBoundMilliseconds = 60000;

/** Polls the condition (another thread brings it about) until it holds or the bound passes;
    returns the condition. */
inline bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds bound = waitBound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Runs the message loop until the condition holds or the bound passes; returns the condition.
    The condition is looked at after every millisecond of the loop, or every pollPeriod for one
    that costs (reading a plug-in's whole state, say) and would otherwise starve what it waits
    for. Message thread. */
inline bool dispatchUntil (const std::function<bool()>& condition, std::chrono::milliseconds bound = waitBound,
                           std::chrono::milliseconds pollPeriod = std::chrono::milliseconds (1))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        // Delivers at least one message when one is waiting, else sleeps a millisecond.
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) pollPeriod.count());
    }
    return true;
}

/** Delivers every message posted to the message thread before the call (change messages, async
    updates, calls posted with callAsync), in their order; false only when the bound passed first.
    Messages that those post in turn may still wait: a test that needs them repeats the call or
    waits for what they do. Message thread. */
inline bool dispatchPendingMessages (std::chrono::milliseconds bound = waitBound)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return dispatchUntil ([delivered] { return *delivered; }, bound);
}

/** Delivers at once what the editor's (or a session's own) session has queued for its listeners:
    the document-changed flag, the menus, the host's change notices. A test that reads their
    effect right after an edit calls this first, as the message loop would have. Message thread,
    with no session lock held. */
template <typename Editor>
void deliverSessionNotices (Editor& editor)
{
    if constexpr (requires { editor.getSession(); })
        editor.getSession().deliverNotices();
    else
        editor.deliverNotices();
}

/** The kernel's id of the calling thread. */
inline int kernelThreadId()
{
    return (int) ::syscall (SYS_gettid);
}

/** The kernel's ids of this process's threads (a thread a call starts is the one that is new). */
inline std::set<int> kernelThreadIds()
{
    std::set<int> ids;
    if (auto* folder = ::opendir ("/proc/self/task"))
    {
        while (auto* entry = ::readdir (folder))
            if (const int id = std::atoi (entry->d_name); id > 0)
                ids.insert (id);
        ::closedir (folder);
    }
    return ids;
}

/** Whether the thread sleeps in the kernel: blocked on a lock (or another wait). */
inline bool isBlocked (int threadId)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (threadId) + "/stat");
    std::string line;
    std::getline (stat, line);
    const auto end = line.rfind (')');   // the state follows the name, which may hold anything
    return end != std::string::npos && end + 2 < line.size() && (line[end + 2] == 'S' || line[end + 2] == 'D');
}

/** Waits until the thread is blocked: a test that holds a lock another thread must wait for
    learns that it waits, instead of holding the lock for a time and hoping. A thread that never
    waits (the fault such a test looks for) lets the bound pass, and the test then sees what it
    did meanwhile. */
inline bool waitUntilBlocked (int threadId, std::chrono::milliseconds bound = waitBound)
{
    return waitUntil ([threadId] { return isBlocked (threadId); }, bound);
}

/** Asks for the keyboard focus until the component has it: under X it arrives when the server
    says so, and a request made before the window is mapped is lost. Message thread. */
inline bool focus (juce::Component& component)
{
    int asked = 0;
    return dispatchUntil ([&]
    {
        if (component.hasKeyboardFocus (true))
            return true;
        if (asked++ % 10 == 0)
            component.grabKeyboardFocus();
        return false;
    });
}

/** Brings the window to the front until its peer has the server's focus (see focus). */
inline bool focusWindow (juce::Component& window)
{
    int asked = 0;
    return dispatchUntil ([&]
    {
        if (auto* peer = window.getPeer(); peer != nullptr && peer->isFocused())
            return true;
        if (asked++ % 10 == 0)
            window.toFront (true);
        return false;
    });
}

/** An open menu: a showing child named "menu" of the window given (where the program's menus
    open, inside the window of their target), else the first component on the desktop, other
    than that window, that is showing and is no tooltip (a menu in a window of its own). */
inline juce::Component* findMenuWindow (const juce::Component* besides)
{
    if (besides != nullptr)
        for (auto* c : besides->getChildren())
            if (c->getName() == "menu" && c->isShowing())
                return c;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i);
            c != besides && c->isShowing() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            return c;
    return nullptr;
}

} // namespace harlune::test
