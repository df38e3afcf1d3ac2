#pragma once

#include <cstdint>
#include <vector>

namespace harlune
{

/** What a session tells the editor that shows it, after the fact: each notice comes from the
    message loop (or from Session::deliverNotices) with none of the session's locks held, so a
    handler may take them, edit the document and repaint. A handler that edits again queues new
    notices, which come in the next round, never inside the handler.

    Threads: message thread only. */
class SessionListener
{
public:
    virtual ~SessionListener() = default;

    /** The intake has taken in analysed sources; their clips follow in a clips-changed notice. */
    virtual void sessionSourcesAdded() = 0;
    /** Clips changed and the session has brought their players and the render engines in line.
        clipIds lists the clips whose bounds changed (updated or restored: the shown arrangement
        is fitted again); empty when clips were built, which the intake has shown itself, so that
        only the drawings of the track elsewhere are due. */
    virtual void sessionClipsChanged (const std::vector<int32_t>& clipIds) = 0;
    /** The transfer recorder finished a take; it waits in the session's finished takes. */
    virtual void sessionRecordingFinished() = 0;
    /** The document changed (sourceId -1: every source); notify tells the host and the tabs. */
    virtual void sessionDocumentChanged (int32_t sourceId, bool notify) = 0;
    /** The state of the commands changed (the Undo and Redo entries): the menus rebuild. */
    virtual void sessionCommandStateChanged() = 0;
};

} // namespace harlune
