#pragma once

#include "session/SessionListener.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace harlune
{

/** The session's queue of notices to its listeners. What the session and its document do while
    they hold their locks is queued here, coalesced, and delivered from the message loop, where no
    session lock is held; deliver() delivers what waits at once (for the caller whose next step
    depends on it, and for tests).

    Coalescing: a source marked changed twice is told once (told to notify when either asked it);
    sources are told in the order they were first marked. Clips likewise; a change of every clip
    swallows the single ones. The other notices are flags.

    Delivery takes the whole queue first and then calls the listeners: a listener that queues
    again (an edit in a handler) is delivered in the next round, from the message loop, never
    inside the current one; a deliver() called from a handler does nothing. A listener removed
    during a delivery hears nothing more. Nothing is delivered once the queue is destroyed.

    Threads: message thread only (a tool without a message manager plays it: then nothing is
    delivered unless it calls deliver()). */
class SessionNotices : private juce::AsyncUpdater
{
public:
    SessionNotices() = default;
    ~SessionNotices() override;

    void addListener (SessionListener* listener);
    void removeListener (SessionListener* listener);

    void sourcesAdded();
    /** One clip changed; -1 for every clip. */
    void clipsChanged (int32_t clipId);
    void recordingFinished();
    void documentChanged (int32_t sourceId, bool notify);
    void commandStateChanged();

    /** Delivers what is queued now. The caller holds no session lock. */
    void deliver();
    /** Forgets what is queued, undelivered. */
    void drop();
    bool isEmpty() const noexcept;

private:
    void handleAsyncUpdate() override;
    void post();

    struct Queue
    {
        bool sourcesAdded = false, everyClip = false, recordingFinished = false, commandState = false;
        std::vector<int32_t> clips;
        std::vector<std::pair<int32_t, bool>> sources;   // source id, notify
    };
    Queue queued;
    juce::ListenerList<SessionListener> listeners;
    bool delivering = false;

    JUCE_DECLARE_NON_COPYABLE (SessionNotices)
};

} // namespace harlune
