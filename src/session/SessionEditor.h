#pragma once

#include "model/VoiceSettings.h"

#include <cstdint>
#include <vector>

namespace harlune
{

/** What a session asks of the editor that shows it and that it cannot answer itself. A session
    without a window has none and goes without. What the session tells its editor goes through
    SessionListener.

    Threads: showPlayPosition on the message thread (the session posts it there);
    getVoiceSettings on the rendering thread, inside the render step, with the document lock
    held. */
class SessionEditor
{
public:
    virtual ~SessionEditor() = default;

    /** Fills voices with a copy of every harmony voice strip's settings, in strip order. The
        strip list changes only under the document lock, which the caller holds. */
    virtual void getVoiceSettings (std::vector<VoiceSettings>& voices) const = 0;
    /** The play position was set to this time (seconds): the playhead and the time bar show it. */
    virtual void showPlayPosition (float seconds) = 0;
};

} // namespace harlune
