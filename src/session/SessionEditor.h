#pragma once

#include "model/VoiceSettings.h"

#include <cstdint>
#include <vector>

namespace harlune
{

/** What a session asks of the editor that shows it and that it cannot answer itself. A session
    without a window has none and goes without.

    Threads: markDocumentChanged, refreshMenuBar and showPlayPosition on the message thread (the
    session posts showPlayPosition there); getVoiceSettings on the rendering thread, inside the
    render step, with the document lock held. */
class SessionEditor
{
public:
    virtual ~SessionEditor() = default;

    /** The document changed (sourceId -1: every source); notify tells the host and the tabs. */
    virtual void markDocumentChanged (int32_t sourceId, bool notify) = 0;
    /** The menu bar rebuilds its items (the Undo and Redo entries). */
    virtual void refreshMenuBar() = 0;
    /** Fills voices with a copy of every harmony voice strip's settings, in strip order. The
        strip list changes only under the document lock, which the caller holds. */
    virtual void getVoiceSettings (std::vector<VoiceSettings>& voices) const = 0;
    /** The play position was set to this time (seconds): the playhead and the time bar show it. */
    virtual void showPlayPosition (float seconds) = 0;
};

} // namespace harlune
