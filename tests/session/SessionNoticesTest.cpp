// The session's notices: queued while its document is edited, coalesced, and told from the
// message loop once the session's locks are released; a session without any editor or window.

#include "session/SessionTestSupport.h"

#include "foundation/Rounding.h"
#include "model/EditRecord.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

namespace harlune::test
{

namespace
{
    /** Writes each notice as a line ("document 3 notify", "commands", ...). */
    struct NoticeLines : SessionListener
    {
        void sessionSourcesAdded() override { note ("sources"); }
        // An empty list of ids means that every clip changed, and it is written as "every" so that
        // it cannot be mistaken for a notice without clips.
        void sessionClipsChanged (const std::vector<int32_t>& ids) override
        {
            juce::StringArray names;
            for (const auto id : ids)
                names.add (juce::String (id));
            note ("clips " + (ids.empty() ? juce::String ("every") : names.joinIntoString (",")));
        }
        void sessionRecordingFinished() override { note ("recording"); }
        void sessionDocumentChanged (int32_t sourceId, bool notify) override
        {
            note ("document " + juce::String (sourceId) + (notify ? " notify" : ""));
        }
        void sessionCommandStateChanged() override { note ("commands"); }

        // The notices all pass through here, so a derived listener can check each of them by
        // overriding this one method.
        virtual void note (const juce::String& line) { lines.add (line); }

        juce::StringArray lines;
    };

    /** A session's listener that also records, for each notice, whether another thread could
        take the session's playback and document locks at that moment. */
    struct NoticeLog final : NoticeLines
    {
        // Registers itself for its whole lifetime, so the session must outlive the log: declare
        // the log after it.
        explicit NoticeLog (Session& s) : session (s) { session.addListener (this); }
        ~NoticeLog() override { session.removeListener (this); }

        void note (const juce::String& line) override
        {
            NoticeLines::note (line);
            // The locks are tried on another thread because a juce::CriticalSection can be entered
            // again by the thread that holds it, so a try from here would succeed even while they
            // are held. Waiting for the result ties it to this notice. Once one try has failed the
            // flag stays false.
            locksFree = locksFree && std::async (std::launch::async, [this]
            {
                const juce::ScopedTryLock playback (session.getPlaybackLock());
                const juce::ScopedTryLock document (session.getDocumentLock());
                return playback.isLocked() && document.isLocked();
            }).get();
            if (onNotice)
                onNotice (line);
        }

        Session& session;
        bool locksFree = true;
        std::function<void (const juce::String&)> onNotice;
    };

    // Fills in just enough for a pitch edit; the id is the source that the document notice will
    // name.
    EditRecord pitchRecord (int32_t sourceId)
    {
        EditRecord r;
        r.kind = editNotePitch;
        r.id = sourceId;
        r.startFrame = 0;
        return r;
    }
}

TEST (SessionNotices, AreCoalescedAndToldInOneRoundInTheirOrder)
{
    Session session;
    NoticeLog log (session);
    DocumentEditor& notices = session;

    // An edit of two records on source 3 and one on 5, then a change of source 3 that asks
    // nothing of the host: one notice per source, notifying when any mark asked it.
    session.getArrangement().pushUndoStep ({ pitchRecord (3), pitchRecord (5), pitchRecord (3) }, 0);
    notices.markDocumentChanged (3, false);
    notices.markDocumentChanged (-1, false);
    notices.refreshMenuBar();
    EXPECT_TRUE (log.lines.isEmpty()) << "told at once";
    EXPECT_TRUE (session.hasQueuedNotices());

    session.deliverNotices();
    // Source 3 was marked by two records and by a direct call without notify, yet it gives one
    // line that keeps its "notify". Source -1 was only marked without it. The command state is
    // told once, after the documents.
    EXPECT_EQ (log.lines.joinIntoString ("; "), "document 3 notify; document 5 notify; document -1; commands");
    EXPECT_FALSE (session.hasQueuedNotices());

    // Nothing is told twice: the message loop finds the queue empty.
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (log.lines.size(), 4);
}

TEST (SessionNotices, AnEditUnderTheDocumentLockIsToldOnlyAfterTheLockIsReleased)
{
    Session session;
    NoticeLog log (session);
    {
        const PlaybackAndDocumentLock locks (session);
        session.getArrangement().pushUndoStep ({ pitchRecord (1) }, 0);
        // Undoing marks source 1 a second time, and both marks end up in the single line expected
        // below.
        session.getArrangement().undo (true);
        // Nothing is told while the locks are held: it waits for the message loop.
        EXPECT_TRUE (log.lines.isEmpty());
    }
    // The locks were released at the end of the block above, so the message loop can now tell the
    // notices.
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (log.lines.joinIntoString ("; "), "document 1 notify; commands");
    EXPECT_TRUE (log.locksFree) << "a notice was told while another thread could not take the locks";
}

TEST (SessionNotices, AHandlerThatEditsAgainIsToldInTheNextRoundNeverInsideItsOwn)
{
    Session session;
    NoticeLog log (session);
    int depth = 0, deepest = 0, edits = 0;
    log.onNotice = [&] (const juce::String& line)
    {
        ++depth;
        // Would reach 2 if a notice were told from within the handler of another.
        deepest = std::max (deepest, depth);
        // Only document notices lead to a new edit, and no more than two of them. Without this
        // limit every round would queue the next and the queue would never run empty.
        if (line.startsWith ("document") && edits < 2)
        {
            ++edits;
            // The first edit made here is on source 11 and the second on 12, so the lines show
            // which round each came from.
            session.getArrangement().pushUndoStep ({ pitchRecord (10 + edits) }, 0);
            session.deliverNotices();   // inside a round: does nothing
        }
        --depth;
    };

    session.getArrangement().pushUndoStep ({ pitchRecord (10) }, 0);
    session.deliverNotices();
    // The nested call to deliverNotices added nothing: the round ends with its own two lines, and
    // the edit on source 11 is still queued.
    EXPECT_EQ (log.lines.joinIntoString ("; "), "document 10 notify; commands");
    EXPECT_TRUE (session.hasQueuedNotices());

    // The next rounds come from the message loop by themselves.
    ASSERT_TRUE (dispatchUntil ([&] { return ! session.hasQueuedNotices() && edits == 2; }));
    // Three rounds of two lines each. The edit on source 12 makes no further one, because the
    // limit of two is reached.
    EXPECT_EQ (log.lines.joinIntoString ("; "),
               "document 10 notify; commands; document 11 notify; commands; document 12 notify; commands");
    EXPECT_EQ (deepest, 1);
}

TEST (SessionNotices, ClipsSetAsideParkTheirPlayersAndRestoredOnesAreToldAfterTheLocks)
{
    ProducerSession session;
    NoticeLog log (session);
    session.addPlayer (0, 44100.0, 2.0);
    auto& restoredPlayer = session.addPlayer (1, 44100.0, 2.0);
    session.addClipFor (0, 44100.0, 2.0);
    session.addClipFor (1, 44100.0, 2.0);
    // Spoils the player's end on purpose, so that the check further down passes only if restoring
    // the clip works the bounds out again.
    restoredPlayer.clipEnd = 0;

    {
        const juce::ScopedLock sl (session.getDocumentLock());
        session.getArrangement().removeClip (1);
    }
    // The result lists clips that came back, so a removal gives an empty list even though it
    // changes the players.
    EXPECT_TRUE (session.updateAllClips().empty());
    EXPECT_EQ (session.getTrackPlayers().count (1), 0u);
    // The player is moved aside and not deleted, which keeps the reference restoredPlayer valid
    // until the clip returns.
    EXPECT_EQ (session.getParkedTrackPlayers().count (1), 1u);

    {
        const juce::ScopedLock sl (session.getDocumentLock());
        session.getArrangement().restoreClip (1);
    }
    {
        // Building clips updates them with both locks held: the notice waits for their release.
        const PlaybackAndDocumentLock locks (session);
        // The clip is in the arrangement again while its player is still parked, which is how the
        // update recognises it as restored.
        EXPECT_EQ (session.updateAllClips(), std::vector<int32_t> { 1 });
        EXPECT_FALSE (session.updateClip (7)) << "no such clip";
    }
    EXPECT_EQ (session.getTrackPlayers().count (1), 1u);
    EXPECT_TRUE (session.getParkedTrackPlayers().empty());
    // The end in seconds times the player's rate, rounded to a whole sample: a clip ending at 2.0
    // s gives 88200.
    EXPECT_EQ (restoredPlayer.clipEnd, roundHalfAwayFromZero (session.getArrangement().getClip (1)->getClipEnd() * 44100.0))
        << "the restored player's bounds";
    EXPECT_EQ (session.getRenderState().getNumEngineSets(), 2);
    EXPECT_TRUE (log.lines.isEmpty());

    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (log.lines.joinIntoString ("; "), "clips 1");
    EXPECT_TRUE (log.locksFree);
}

TEST (SessionNotices, AFinishedTakeWaitsInTheSessionWithItsStartAndIsTold)
{
    // A folder of its own keeps the take apart from those of other runs.
    const auto folder = uniqueTestFolder ("session-take");
    folder.createDirectory();
    {
        Session session { SessionHosting::ownTrack };
        NoticeLog log (session);
        auto& recorder = session.getTransferRecorder();
        // The recorder must be armed with a folder and a channel count before it is given blocks.
        ASSERT_TRUE (recorder.arm (folder, 2));
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        for (int i = 0; i < 8; ++i)
        {
            TransferRecorder::HostBlock b;
            // The blocks follow one another without a gap: 4800, 5312 and so on up to 8384, which
            // makes 8 * 512 = 4096 samples.
            b.rawPosition = 4800 + i * 512;
            b.numSamples = 512;
            b.sampleRate = b.editorRate = 48000.0;
            recorder.recordBlock (block, b);
        }
        recorder.finish();

        // The notice arrives through the message loop some time after finish, so the take is
        // looked at only once it has been told.
        ASSERT_TRUE (dispatchUntil ([&] { return log.lines.contains ("recording"); }));
        ASSERT_EQ (session.getFinishedTakes().size(), 1u);
        const auto& take = session.getFinishedTakes().front();
        EXPECT_TRUE (take.file.existsAsFile());
        EXPECT_TRUE (take.file.isAChildOf (folder));
        EXPECT_EQ (take.startPosition, recorder.getStartPosition());
        EXPECT_EQ (log.lines.joinIntoString ("; "), "recording");
    }
    // Comes after the inner block, so the session and its recorder are already destroyed when the
    // folder is deleted.
    folder.deleteRecursively();
}

TEST (SessionNotices, ClipsAndFlagsCoalesceAndAChangeOfEveryClipTakesInTheSingleOnes)
{
    // The queue is used by itself here, without a session.
    SessionNotices notices;
    NoticeLines lines;
    notices.addListener (&lines);

    notices.clipsChanged (4);
    notices.clipsChanged (7);
    notices.clipsChanged (4);
    notices.sourcesAdded();
    notices.sourcesAdded();
    notices.recordingFinished();
    notices.commandStateChanged();
    notices.documentChanged (2, true);
    notices.deliver();
    // The order of the kinds is fixed and does not follow the calls: the clips were marked before
    // the sources, and the commands before the document. Clip 4, marked twice, is listed once.
    EXPECT_EQ (lines.lines.joinIntoString ("; "), "sources; clips 4,7; recording; document 2 notify; commands");

    lines.lines.clear();
    notices.clipsChanged (2);
    // The id -1 stands for every clip. It takes in clip 2 marked before it as well as clip 5
    // marked after it.
    notices.clipsChanged (-1);
    notices.clipsChanged (5);
    notices.deliver();
    EXPECT_EQ (lines.lines.joinIntoString ("; "), "clips every");

    // What is dropped is never told.
    lines.lines.clear();
    notices.documentChanged (1, true);
    notices.drop();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (lines.lines.isEmpty());
    // The listener is declared after the queue and so is destroyed first; it has to be
    // unregistered before that.
    notices.removeListener (&lines);
}

TEST (SessionNotices, NothingIsToldToARemovedListenerOrOnceTheSessionIsGone)
{
    // Declared outside the session's block, so that it can still be examined after the session is
    // destroyed.
    NoticeLines lines;
    {
        Session session;
        session.addListener (&lines);
        session.getArrangement().pushUndoStep ({ pitchRecord (2) }, 0);
        // Removed while the notice is already queued: what counts is who is registered when a
        // round is told, not when the edit was made.
        session.removeListener (&lines);
        ASSERT_TRUE (dispatchPendingMessages());
        EXPECT_TRUE (lines.lines.isEmpty()) << "a removed listener";

        // Destroyed with notices queued and the listener still registered.
        session.addListener (&lines);
        session.getArrangement().pushUndoStep ({ pitchRecord (3) }, 0);
        EXPECT_TRUE (session.hasQueuedNotices());
    }
    // Gives the message loop a chance to run anything still posted for the destroyed session; it
    // must neither reach the listener nor use the session.
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (lines.lines.isEmpty()) << "a session that is gone";
}

} // namespace harlune::test
