/*
 * Gathers notices into one queue and hands them to the listeners in rounds. Each notice call marks
 * the queue and asks for an asynchronous update; the update, or a direct call, ends in deliver(),
 * which swaps the queue out and walks it in a fixed order. The delivering flag ties the two halves
 * together: while it is set, new notices only collect, and the end of the round asks for the next
 * update.
 */
#include "session/SessionNotices.h"

#include "foundation/ThreadRoles.h"

#include <algorithm>

namespace harlune
{

SessionNotices::~SessionNotices()
{
    // juce::AsyncUpdater expects that no update is still pending when it is destroyed.
    cancelPendingUpdate();
}

void SessionNotices::addListener (SessionListener* listener)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    listeners.add (listener);
}

void SessionNotices::removeListener (SessionListener* listener)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    listeners.remove (listener);
}

void SessionNotices::post()
{
    // Without a message manager (a tool) the post is dropped and the queue waits for deliver().
    if (! delivering)
        triggerAsyncUpdate();
}

void SessionNotices::sourcesAdded()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    queued.sourcesAdded = true;
    post();
}

void SessionNotices::clipsChanged (int32_t clipId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (clipId < 0)
    {
        // Ids 4, 7, 4 queue as {4, 7}; a negative id then empties the list, and a later 9 is not
        // added until the next round.
        queued.everyClip = true;
        queued.clips.clear();
    }
    else if (! queued.everyClip && std::find (queued.clips.begin(), queued.clips.end(), clipId) == queued.clips.end())
    {
        queued.clips.push_back (clipId);
    }
    post();
}

void SessionNotices::recordingFinished()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    queued.recordingFinished = true;
    post();
}

void SessionNotices::documentChanged (int32_t sourceId, bool notify)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& sources = queued.sources;
    // A repeated source keeps its place and its notify can only turn on: (3, false), (5, true),
    // (3, true) becomes (3, true), (5, true). Unlike with clips, -1 is an entry like the others.
    const auto it = std::find_if (sources.begin(), sources.end(), [sourceId] (const auto& s) { return s.first == sourceId; });
    if (it != sources.end())
        it->second = it->second || notify;
    else
        sources.emplace_back (sourceId, notify);
    post();
}

void SessionNotices::commandStateChanged()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    queued.commandState = true;
    post();
}

bool SessionNotices::isEmpty() const noexcept
{
    // deliver() relies on this both to start a round and to ask for the next, so a notice missing
    // here could stay queued unnoticed.
    return ! (queued.sourcesAdded || queued.everyClip || queued.recordingFinished || queued.commandState)
           && queued.clips.empty() && queued.sources.empty();
}

void SessionNotices::drop()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    queued = {};
    cancelPendingUpdate();
}

void SessionNotices::handleAsyncUpdate()
{
    deliver();
}

void SessionNotices::deliver()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (delivering)
        return;   // a handler's call: what it queued follows in the next round
    cancelPendingUpdate();
    if (isEmpty())
        return;

    // The swap leaves an empty queue for what handlers add, so the loops below run over a list
    // that no handler can change.
    Queue round;
    std::swap (round, queued);
    delivering = true;

    // In the order the effects build on: clips after their sources, the document's mark after
    // the clips, the commands last so that the menus see all of it.
    if (round.sourcesAdded)
        listeners.call ([] (SessionListener& l) { l.sessionSourcesAdded(); });
    if (round.everyClip || ! round.clips.empty())
    {
        const std::vector<int32_t> every;
        listeners.call ([&] (SessionListener& l) { l.sessionClipsChanged (round.everyClip ? every : round.clips); });
    }
    if (round.recordingFinished)
        listeners.call ([] (SessionListener& l) { l.sessionRecordingFinished(); });
    for (const auto& [sourceId, notify] : round.sources)
        listeners.call ([&, id = sourceId, tell = notify] (SessionListener& l) { l.sessionDocumentChanged (id, tell); });
    if (round.commandState)
        listeners.call ([] (SessionListener& l) { l.sessionCommandStateChanged(); });

    // Cleared before the check, since post() held back its trigger during the round; what handlers
    // queued needs this one.
    delivering = false;
    if (! isEmpty())
        triggerAsyncUpdate();
}

} // namespace harlune
