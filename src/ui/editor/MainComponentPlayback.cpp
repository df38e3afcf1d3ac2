// The editor as an audio source: the audio callback drains the tracks' FIFOs, which the render
// step fills; play positioning.

#include "ui/editor/MainComponent.h"

#include "dsp/RenderScheduling.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/Rounding.h"
#include "foundation/ThreadRoles.h"
#include "ui/editor/PluginBase.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

//==================================================================================================
// Audio thread

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The tracks mix into what the buffer holds, so the standalone program starts from silence;
    // this also keeps the block silent when the tracks are skipped.
    if (standaloneProcessor != nullptr)
        info.clearActiveBufferRegion();
    // No region keys means every track, and position -1 stands for no host position, which the
    // standalone path does not use.
    renderTracks (info, nullptr, 0, -1);
}

// With keys, only the tracks those region keys map to are played; with none, all of them.
// hostPosition is in output samples and reaches the host path only.
void MainComponent::renderTracks (const juce::AudioSourceChannelInfo& info, const uint64_t* regionKeys, int numKeys,
                                  int64_t hostPosition)
{
    counters.blocks.fetch_add (1, std::memory_order_relaxed);
    // The start time and the budget must be set before a track renders, because millisecondsLeft
    // measures each wait against them.
    blockStartMs = clock->preciseMs();
    // The block's own duration in milliseconds: 480 samples at 48000 Hz give 10 ms.
    blockBudgetMs = (double) info.numSamples / getOutputSampleRate() * 1000.0;

    {
        // Players are inserted, moved and removed under this lock; while that happens the block
        // stays as it is (cleared in the standalone program).
        const juce::GenericScopedTryLock<juce::CriticalSection> sl (playbackLock);
        // The lock is tried and never waited for, so a change of players on another thread cannot
        // hold up the audio callback.
        if (! sl.isLocked())
        {
            counters.busyBlocks.fetch_add (1, std::memory_order_relaxed);
        }
        else if (numKeys <= 0)
        {
            for (auto& entry : tracks)
                renderTrack (info, entry.first, hostPosition);
        }
        else
        {
            // A key without an entry in the map is skipped, and the remaining keys still play.
            for (int k = 0; k < numKeys; ++k)
                if (auto it = clipState.regionKeyMap.find (regionKeys[k]); it != clipState.regionKeyMap.end())
                    renderTrack (info, it->second, hostPosition);
        }
    }

    // Outside the playback lock, so preview, volume and meter also run for a block whose tracks
    // were skipped.
    if (standaloneProcessor != nullptr)
    {
        renderPreview (info);
        applyVolumeAndMeter (info);
    }
}

void MainComponent::renderTrack (const juce::AudioSourceChannelInfo& info, int32_t trackId, int64_t hostPosition)
{
    // The track is looked up again by id because a region key may map to a track that has no
    // player.
    auto it = tracks.find (trackId);
    if (it == tracks.end() || it->second == nullptr)
        return;
    if (standaloneProcessor != nullptr)
        renderStandaloneTrack (info, *it->second);
    else
        renderHostTrack (info, *it->second, hostPosition);
}

double MainComponent::millisecondsLeft() const noexcept
{
    // Goes negative once the block has used up its time; callers treat that like zero and stop
    // waiting.
    return blockBudgetMs - (clock->preciseMs() - blockStartMs);
}

// Moves up to remaining queued frames into out at cursor and returns how many it moved. It first
// discards frames older than dropBefore, where a negative value turns this off. pastClip tells the
// caller that the render position lies outside the clip, so waiting for more is pointless.
int MainComponent::readQueued (TrackPlayer& player, juce::AudioBuffer<float>& out, int cursor, int remaining,
                               double& tagSum, int& reads, int64_t dropBefore, bool& pastClip)
{
    const double outputRate = getOutputSampleRate();
    // One host block in the player's own frames, rounded up: 512 samples at 48000 Hz for a 44100
    // Hz player are 470.4, so 471.
    const double k = std::ceil ((double) getHostBlockLength() / outputRate * player.sampleRate);

    const juce::ScopedLock sl (player.lock);
    auto& fifo = player.fifo;
    // outputPosition counts up to the end of the queue, so subtracting the fill gives the oldest
    // queued frame. With outputPosition 5000 and fill 1000 that is 4000; dropBefore 4300 then
    // discards 300 frames, and 6000 would discard all 1000.
    if (dropBefore >= 0 && (int64_t) player.outputPosition - fifo.fill < dropBefore)
    {
        const int drop = (int) std::min<int64_t> (fifo.fill, dropBefore - ((int64_t) player.outputPosition - fifo.fill));
        // The FIFO is a ring, so the read position wraps at its capacity.
        fifo.readPos = (fifo.readPos + drop) % fifo.capacity;
        fifo.fill -= drop;
    }

    int n = 0;
    if (fifo.fill > 0 && remaining > 0)
    {
        n = std::min (remaining, fifo.fill);
        // Must be asked before the read, since writing to the buffer ends its cleared state. The
        // first track in a cleared buffer overwrites, and the following ones are told not to.
        const bool overwrite = out.hasBeenCleared();
        const int tag = fifo.read (juce::AudioSourceChannelInfo (&out, cursor, n), overwrite);
        // The tag is a position in output samples; the sum is kept in seconds and divided by the
        // number of reads later.
        tagSum += (double) tag / outputRate;
        ++reads;
    }
    // Judged under the same lock as the read, so position and queue belong together. Starting one
    // block early counts as inside, which lets a track get ready before its clip begins.
    pastClip = player.renderPosition < player.clipStart - k || player.renderPosition >= player.clipEnd;
    return n;
}

// Fills the block from the queue and, when that runs short, waits in small steps for the render
// step as long as the block's time allows.
void MainComponent::renderStandaloneTrack (const juce::AudioSourceChannelInfo& info, TrackPlayer& player)
{
    int remaining = info.numSamples;
    int cursor = info.startSample;
    double tagSum = 0.0;
    int reads = 0;

    // The transport is read on every pass, so stopping playback also ends a block that is still
    // waiting.
    while (remaining > 0 && transportState.load (std::memory_order_relaxed) == 1)
    {
        bool pastClip = false;
        const int n = readQueued (player, *info.buffer, cursor, remaining, tagSum, reads, -1, pastClip);
        cursor += n;
        remaining -= n;
        if (remaining <= 0 || pastClip)
            break;

        // Short: make the render step due and wait for it, but never past the block's deadline.
        const int waitMs = (int) std::min (2.0, millisecondsLeft());
        // The cast cuts fractions off: with 0.9 ms left the wait is 0, and the block ends short as
        // an underrun.
        if (waitMs <= 0)
        {
            counters.underruns.fetch_add (1, std::memory_order_relaxed);
            break;
        }
        GlobalThreadPool::expediteProcessingClient (this);
        // player.lock is not held here, otherwise the render step could not fill the queue being
        // waited for. After a timeout the loop simply reads again.
        player.dataReady.wait (waitMs);
    }

    // The shown time is the mean of the tags read; a block that read nothing leaves the previous
    // time standing.
    if (reads > 0)
        playTime.store ((float) (tagSum / reads), std::memory_order_relaxed);
}

// h is the host's position of this block in output samples. Real-time blocks take what is queued,
// offline blocks wait until they are complete.
void MainComponent::renderHostTrack (const juce::AudioSourceChannelInfo& info, TrackPlayer& player, int64_t h)
{
    const double outputRate = getOutputSampleRate();
    const int hostBlock = getHostBlockLength();
    {
        const juce::ScopedLock sl (player.lock);
        const double t = (double) h / outputRate;
        // Compared in seconds because clip bounds and h use different rates. A clip starting at 1
        // s with blocks of 10 ms lets a block at 0.995 s through; one at the clip's end is turned
        // away.
        if (! ((double) player.clipStart / player.sampleRate - hostBlock / outputRate <= t
               && t < (double) player.clipEnd / player.sampleRate))
            return;
    }

    int remaining = info.numSamples;
    int cursor = info.startSample;
    double tagSum = 0.0;
    int reads = 0;

    if (isRealtimeRendering())
    {
        // In a host's real-time callback the block plays what is queued and never waits for the
        // render step: a wait there is taken from every other plug-in of the host's period. A
        // track that runs short makes its step due at once; its block stays silent.
        if (isPlaying() && ! player.pendingRequest.pending.load())
        {
            bool pastClip = false;
            // Passing h drops frames the host has already gone past, so a track that fell behind
            // rejoins at the current position instead of playing late.
            remaining -= readQueued (player, *info.buffer, cursor, remaining, tagSum, reads, h, pastClip);
            // Running short past the clip is expected and is not counted as an underrun.
            if (remaining > 0 && ! pastClip)
            {
                if (info.startSample == 0 && info.numSamples == info.buffer->getNumSamples())
                    info.buffer->clear();
                else if (! info.buffer->hasBeenCleared())
                    info.clearActiveBufferRegion();
                counters.underruns.fetch_add (1, std::memory_order_relaxed);
                GlobalThreadPool::expediteProcessingClient (this);
            }
        }
        else if (isPlaying())
        {
            // A position request is still waiting, so nothing is read from the queue; the render
            // step is made due to take the request up.
            GlobalThreadPool::expediteProcessingClient (this);
        }
    }
    else
    {
        // Offline the host waits for us: every block is complete.
        while (isPlaying())
        {
            // While a position request is pending the loop reads nothing and keeps waiting for the
            // render step to deal with it.
            if (! player.pendingRequest.pending.load())
            {
                bool pastClip = false;
                const int n = readQueued (player, *info.buffer, cursor, remaining, tagSum, reads, h, pastClip);
                cursor += n;
                remaining -= n;
                if (remaining <= 0 || pastClip)
                    break;
            }
            GlobalThreadPool::expediteProcessingClient (this);
            // The 2 ms only bound a single wait. There is no deadline: the loop ends with a full
            // block, past the clip, or when playback stops.
            player.dataReady.wait (2);
        }
    }

    if (reads > 0)
        playTime.store ((float) (tagSum / reads), std::memory_order_relaxed);
}

// Plays the preview queue while the transport is not running, so an edit preview and normal
// playback are never mixed.
void MainComponent::renderPreview (const juce::AudioSourceChannelInfo& info)
{
    if (! previewActive.load (std::memory_order_relaxed) || info.numSamples <= 0
        || transportState.load (std::memory_order_relaxed) == 1)
        return;

    const double outputRate = getOutputSampleRate();
    int remaining = info.numSamples;
    int cursor = info.startSample;
    double tagSum = 0.0;
    int reads = 0;
    {
        const juce::ScopedLock sl (previewLock);
        // A queue that is empty from the start is not an underrun: the block returns without
        // waiting or counting.
        if (previewFifo.fill <= 0)
            return;
    }

    bool found = true;
    while (found && remaining > 0 && transportState.load (std::memory_order_relaxed) != 1)
    {
        {
            const juce::ScopedLock sl (previewLock);
            // An empty queue makes this the last pass, so a preview that has run out does not hold
            // the callback in repeated waits.
            found = previewFifo.fill > 0;
            if (found)
            {
                const int n = std::min (remaining, previewFifo.fill);
                const int tag = previewFifo.read (juce::AudioSourceChannelInfo (info.buffer, cursor, n),
                                                  info.buffer->hasBeenCleared());
                tagSum += (double) tag / outputRate;
                ++reads;
                cursor += n;
                remaining -= n;
            }
        }
        if (remaining <= 0)
            break;
        // A host's real-time callback plays what is queued (see renderHostTrack).
        const int waitMs = standaloneProcessor == nullptr && isRealtimeRendering() ? 0
                                                                                 : (int) std::min (2.0, millisecondsLeft());
        if (waitMs <= 0)
        {
            counters.underruns.fetch_add (1, std::memory_order_relaxed);
            break;
        }
        // Waits outside previewLock so that the queue can be filled meanwhile.
        previewReady.wait (waitMs);
    }
    if (reads > 0)
        previewTime.store ((float) (tagSum / reads), std::memory_order_relaxed);
}

void MainComponent::applyVolumeAndMeter (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const float gain = outputVolume.load (std::memory_order_relaxed);
    // A gain of 1 and a buffer still marked as cleared need no work.
    if (buffer.getNumChannels() > 0 && gain != 1.0f && ! buffer.hasBeenCleared())
    {
        if (gain == 0.0f)
            info.clearActiveBufferRegion();
        else
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c, info.startSample), gain, info.numSamples);
    }

    // The meter reads the first channel only, after the gain, so it follows the volume; a silent
    // block reports 0.
    float level = 0.0f;
    if (buffer.getNumChannels() > 0 && ! buffer.hasBeenCleared() && info.numSamples > 0)
        level = buffer.getMagnitude (0, info.startSample, info.numSamples);
    outputLevel.store (level, std::memory_order_relaxed);
}

// Chooses the players by region key if it is not 0, otherwise by track id, where -1 means all.
// While playing in real time the position is left with the players as a request; in other cases it
// is applied here.
void MainComponent::requestPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position)
{
    // The fields are written under the player's lock so that the request is seen whole, with
    // pending set last.
    auto record = [&] (TrackPlayer& player, uint64_t key, int32_t id) {
        const juce::ScopedLock sl (player.lock);
        auto& r = player.pendingRequest;
        r.regionKey = key;
        r.trackId = id;
        r.position = position;
        r.reset = true;
        r.fade = false;
        r.updateDisplay = false;
        r.pending = true;
    };

    if (isPlaying() && isRealtimeRendering())
    {
        // Only tried, because waiting here could stall a real-time caller.
        const juce::GenericScopedTryLock<juce::CriticalSection> sl (playbackLock);
        if (sl.isLocked())
        {
            if (regionKey != 0)
            {
                if (auto k = clipState.regionKeyMap.find (regionKey); k != clipState.regionKeyMap.end())
                    if (auto t = tracks.find (k->second); t != tracks.end())
                        record (*t->second, regionKey, k->second);
            }
            else if (trackId == -1)
            {
                for (auto& [id, player] : tracks)
                    record (*player, 0, id);
            }
            else if (auto t = tracks.find (trackId); t != tracks.end())
            {
                record (*t->second, 0, trackId);
            }
        }
    }
    else
    {
        // Not rendering in real time: the host waits for us, so the position is applied at once.
        for (auto& [id, player] : tracks)
            player->pendingRequest.pending = false;
        // Old requests are withdrawn first, since one left pending could move a track away from
        // this position afterwards.
        setPlayPosition (regionKey, trackId, position, true, false, false);
    }
    GlobalThreadPool::expediteProcessingClient (this);
}

//==================================================================================================
// Positions (message thread or the render step)

int64_t MainComponent::scheduleRendering()
{
    // The qualifier is needed: the member of the same name hides the free function.
    return harlune::scheduleRendering (*this);
}

// position is in output samples. It may be called off the message thread, so the display part is
// handed over there.
void MainComponent::setTrackPositionAndDisplay (TrackPlayer& player, const Clip& clip, int32_t position, bool reset,
                                                bool fade, bool updateDisplay)
{
    const double rate = getOutputSampleRate();
    const auto change = harlune::setTrackPlayPosition (player, clip, position, reset, fade, rate);
    // Without a reset, a fade-in that is already pending stays as it was.
    if (reset)
        renderState.fadeInPending = change.fadeInPending;
    if (! updateDisplay)
        return;

    const float seconds = (float) ((double) position / rate);
    playTime.store (seconds, std::memory_order_relaxed);
    auto show = [safe = juce::Component::SafePointer<MainComponent> (this), seconds] {
        if (auto* editor = safe.getComponent())
        {
            editor->trackPanel->setPlayheadPosition (seconds);
            editor->timeRuler->setPlayTime (seconds);
        }
    };
    // On another thread the update is posted, and the safe pointer covers an editor deleted
    // meanwhile. On the message thread, or without a message manager, it runs directly.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync (std::move (show));
    else
        show();
}

// Takes the document lock before any player's lock; code that needs both must keep this order.
void MainComponent::setPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position, bool reset, bool fade,
                                     bool updateDisplay)
{
    const juce::ScopedLock dl (documentLock);
    const double rate = getOutputSampleRate();

    // A clip counts as playable only if its source is still in the arrangement.
    auto playable = [this] (int32_t id) -> const Clip* {
        const auto* clip = arrangement.getClip (id);
        return clip != nullptr && arrangement.getSource (clip->sourceId) != nullptr ? clip : nullptr;
    };

    if (regionKey != 0)
    {
        auto k = clipState.regionKeyMap.find (regionKey);
        if (k == clipState.regionKeyMap.end())
            return;
        auto t = tracks.find (k->second);
        if (t == tracks.end())
            return;
        const bool standaloneWrapperOffline = pluginBase != nullptr && hostBinding == nullptr
                                            && pluginBase->processor != nullptr
                                            && pluginBase->processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone
                                            && ! isRealtimeRendering();
        if (! standaloneWrapperOffline)
        {
            // Tracks whose clip does not hold the position only follow it, so that they start in
            // step when the play position reaches them.
            for (auto& [id, player] : tracks)
            {
                // Output samples become the player's frames: 48000 at 48000 Hz is 1 s, so 44100
                // for a 44100 Hz player.
                const int32_t p = roundHalfAwayFromZero ((double) position / rate * player->sampleRate);
                const juce::ScopedLock sl (player->lock);
                if (p < player->clipStart || p >= player->clipEnd)
                {
                    // The two positions mark the same moment at two rates and must be changed
                    // together.
                    player->renderPosition = p;
                    player->outputPosition = position;
                }
            }
        }
        if (const auto* clip = arrangement.getClip (k->second))
            setTrackPositionAndDisplay (*t->second, *clip, position, reset, fade, updateDisplay);
    }
    else if (trackId == -1)
    {
        for (auto& [id, player] : tracks)
            if (const auto* clip = playable (id))
                setTrackPositionAndDisplay (*player, *clip, position, reset, fade, updateDisplay);
    }
    else if (auto t = tracks.find (trackId); t != tracks.end())
    {
        if (const auto* clip = playable (trackId))
            setTrackPositionAndDisplay (*t->second, *clip, position, reset, fade, updateDisplay);
    }

    // The background audio follows the same position, unless it has no length.
    if (backgroundTransport.getTotalLength() > 0)
        backgroundTransport.setNextReadPosition (position);
}

void MainComponent::moveRenderPositions (float seconds)
{
    // Negative times are clamped to the start; 1.5 s at 48000 Hz gives 72000.
    const int32_t position = std::max (0, roundHalfAwayFromZero ((double) seconds * getOutputSampleRate()));
    // Moves all tracks without a reset and without touching the display, fading only if the
    // transport plays.
    setPlayPosition (0, -1, position, false, isTransportPlaying(), false);
}

void MainComponent::setTransportState (bool playing)
{
    transportState.store (playing ? 1 : 0, std::memory_order_relaxed);
    setPlaying (playing);
    // Starting makes the render step due at once, so that the first blocks find queued audio.
    if (playing)
        GlobalThreadPool::expediteProcessingClient (this);
}

// The output position of track 0 in seconds, or -1 without such a player. It marks the end of the
// queue, so it runs ahead of what has been heard by the frames still queued.
float MainComponent::getMainTrackTime() const
{
    auto it = tracks.find (0);
    if (it == tracks.end() || it->second == nullptr)
        return -1.0f;
    const juce::ScopedLock sl (it->second->lock);
    return (float) ((double) it->second->outputPosition / getOutputSampleRate());
}

void MainComponent::startPlaybackIfStopped()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The editor starts its own transport directly, once builtEngineSets is not negative. With a
    // host binding it only asks the host, and does nothing if no playback control is offered.
    if (! transportIsHosts && transportState.load() == 0 && builtEngineSets >= 0)
        setTransportState (true);
    else if (hostBinding != nullptr && transportState.load() == 0)
        if (auto* control = hostBinding->getPlaybackControl())
            control->requestStartPlayback();
}

} // namespace harlune
