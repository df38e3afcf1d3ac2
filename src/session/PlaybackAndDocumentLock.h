#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** Holds an editor's playback lock and then its document lock, in the order of docs/threads.md,
    without keeping the playback lock while it waits for the document lock: a render step holds
    the document lock for a whole step, and the audio callback (which only tries the playback
    lock) would play silence all that time. So it takes the playback lock, tries the document
    lock, and when that is busy lets the playback lock go, waits for the document lock on its own,
    releases it and starts again. Both locks are recursive: a thread that holds them already gets
    them at once.

    Threads: message thread (clip refresh, track building, loading). */
class PlaybackAndDocumentLock
{
public:
    template <typename Editor>
    explicit PlaybackAndDocumentLock (Editor& editor)
        : PlaybackAndDocumentLock (editor.getPlaybackLock(), editor.getDocumentLock())
    {
    }

    PlaybackAndDocumentLock (juce::CriticalSection& playback, juce::CriticalSection& document)
        : playbackLock (playback), documentLock (document)
    {
        for (;;)
        {
            playbackLock.enter();
            if (documentLock.tryEnter())
                return;
            playbackLock.exit();
            documentLock.enter();   // wait for the step to finish, holding nothing else
            documentLock.exit();
        }
    }

    ~PlaybackAndDocumentLock()
    {
        documentLock.exit();
        playbackLock.exit();
    }

    JUCE_DECLARE_NON_COPYABLE (PlaybackAndDocumentLock)

private:
    juce::CriticalSection& playbackLock;
    juce::CriticalSection& documentLock;
};

} // namespace harlune
