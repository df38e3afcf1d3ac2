// Track players: the player of a new clip, copies for split-off clips, players parked and
// restored with their clips, the output rate, the background track and the render engines.

#include "session/Session.h"

#include "dsp/HarmonicRange.h"
#include "foundation/Rounding.h"
#include "foundation/ThreadRoles.h"
#include "session/PlaybackAndDocumentLock.h"
#include "session/RenderSlots.h"

#include <algorithm>

namespace harlune
{

namespace
{
    /** frameSize - (source length in track samples mod hop); frameSize without a source. */
    int32_t tailLengthOf (const TrackPlayer& player)
    {
        if (! player.sourceReader.hasSource())
            return player.frameSize;
        const auto length = player.sourceReader.getTargetLength();
        // With a frame of 2048 and a hop of 512, a source of 1000 samples leaves 1000 % 512 = 488,
        // so the tail is 1560. A source of exactly 1024 samples leaves 0 and gets the full frame
        // of 2048.
        return player.frameSize - (int32_t) (length % player.hopSize);
    }
}

void Session::applyOutputRate (TrackPlayer& player, double rate)
{
    // Rebuilds the kernel only when the ratio changed (a NaN ratio always counts as changed).
    player.setOutputRate (rate);
}

// The clip's times in seconds become samples at the player's own rate, not the output rate. That
// is why setSampleRate() can leave these fields alone and only renew the output rate.
void Session::setPlayerTimesFromClip (TrackPlayer& player, const Clip& clip)
{
    const double rate = player.sampleRate;
    // All five fields change under one hold of the lock, so a thread that takes it sees either the
    // old place or the new one, never a mixture.
    const juce::ScopedLock sl (player.lock);
    // A negative start offset means no lead-in: at 44100 an offset of 0.5 gives 22050 samples, and
    // -0.5 gives 0.
    player.leadIn = std::max (0, roundHalfAwayFromZero ((double) clip.getStartOffset() * rate));
    player.clipStart = roundHalfAwayFromZero (clip.position * rate);
    player.clipEnd = roundHalfAwayFromZero (clip.getClipEnd() * rate);
    player.sourceOffset = roundHalfAwayFromZero (clip.offset * rate);
    player.tailLength = tailLengthOf (player);
}

void Session::createTrackPlayer (int32_t clipId, const AudioSourceEntry& entry, const TrackAnalysis& source)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto* clip = arrangement.getClip (clipId);
    // The intake hands the entry's reader to the editor (keepReader), which keeps it for as long
    // as any player reads it; the player only reads.
    auto player = std::make_unique<TrackPlayer> (source.fftSize, source.hopSize, entry.reader, false, source.sampleRate);
    // The clip's source wins over the analysis. Without a clip the player still goes into the map,
    // with the times its constructor gave it.
    player->sourceId = clip != nullptr ? clip->sourceId : source.sourceId;
    if (clip != nullptr)
        setPlayerTimesFromClip (*player, *clip);
    applyOutputRate (*player, getOutputSampleRate());
    player->fadeInAtStart = entry.fadeAtHead;
    player->fadeOutAtEnd = entry.fadeAtTail;
    player->displayName = entry.name;
    // The path is handed over once: its entry is erased as soon as a player has taken it.
    if (const auto path = readerPaths.find (entry.reader); path != readerPaths.end())
    {
        player->audioPath = path->second;
        readerPaths.erase (path);
    }

    // A raw pointer that owns nothing. copyTrackPlayer() looks it up here to give the copy the
    // same reader.
    playerReaders[clipId] = entry.reader;

    // The player is complete by now, so the locks are held only to put it into the map.
    const PlaybackAndDocumentLock locks (*this);
    tracks[clipId] = std::move (player);
}

void Session::resetStandalonePlayback()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (! isStandaloneSession())
        return;
    // Rates and queues are renewed before the position is set, so that playback starts again from
    // empty queues.
    resynchroniseTracks();
    setPlayPosition (0, -1, 0, true, false, true);
}

void Session::resynchroniseTracks()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Read once, so that all players get the same rate even if it is stored anew meanwhile. Parked
    // players are not visited here; setSampleRate() covers them.
    const double rate = getOutputSampleRate();
    for (auto& [id, player] : tracks)
    {
        applyOutputRate (*player, rate);
        const juce::ScopedLock sl (player->lock);
        player->ringBuffer.reset();
        player->fifo.reset();
    }
    syncBackgroundTrack();
}

// The copy shares the reader and the source of the old player, but its times come from the clip
// toId, which must be in the arrangement already. If the old player or that clip is missing,
// nothing changes.
void Session::copyTrackPlayer (int32_t fromId, int32_t toId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto from = tracks.find (fromId);
    const auto* clip = arrangement.getClip (toId);
    if (from == tracks.end() || clip == nullptr)
        return;
    auto& old = *from->second;
    // count() comes first because operator[] alone would add an empty entry for an unknown id.
    auto* reader = playerReaders.count (fromId) != 0 ? playerReaders[fromId] : nullptr;
    auto player = std::make_unique<TrackPlayer> (old.frameSize, old.hopSize, reader, false, old.sampleRate);
    player->sourceId = old.sourceId;
    player->fadeInAtStart = old.fadeInAtStart;
    player->fadeOutAtEnd = old.fadeOutAtEnd;
    player->displayName = old.displayName;
    player->audioPath = old.audioPath;
    player->nextClipPosition = old.nextClipPosition;
    player->sourceFlag = old.sourceFlag;
    setPlayerTimesFromClip (*player, *clip);
    applyOutputRate (*player, getOutputSampleRate());
    playerReaders[toId] = reader;

    // Declared before the locks and so destroyed after them: a player that toId had before is
    // freed once playback can go on. For a new id it stays null.
    std::unique_ptr<TrackPlayer> replaced;
    const PlaybackAndDocumentLock locks (*this);
    replaced = std::move (tracks[toId]);
    tracks[toId] = std::move (player);
}

void Session::setSampleRate (double rate)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Written as a negation so that NaN is turned away together with zero and negative rates.
    if (! (rate > 0.0))
        return;
    // Stored before syncBackgroundTrack() runs, which reads the rate back.
    outputSampleRate.store (rate);
    // Parked players get the rate too, because updateAllClips() brings them back without setting
    // it.
    for (auto* map : { &tracks, &parkedTracks })
        for (auto& [id, player] : *map)
        {
            applyOutputRate (*player, rate);
            if (isStandaloneSession())
            {
                const juce::ScopedLock sl (player->lock);
                player->ringBuffer.reset();
                player->fifo.reset();
            }
        }
    syncBackgroundTrack();
}

void Session::preparePlayback (int hostBlockSize, bool stereo, double sampleRate)
{
    blockSize.store (hostBlockSize);
    stereoOutput.store (stereo);
    // With an unchanged rate only the two stores above happen. A new rate leads to
    // setSampleRate(), which belongs to the message thread and keeps the old rate when the new one
    // is not positive.
    if (sampleRate != getOutputSampleRate())
        setSampleRate (sampleRate);
}

void Session::syncBackgroundTrack()
{
    // The background is the player with id 0. Without it, or with an empty transport, there is
    // nothing to align.
    auto it = tracks.find (0);
    if (it == tracks.end() || it->second == nullptr || backgroundTransport.getTotalLength() <= 0)
        return;
    auto& player = *it->second;
    backgroundTransport.prepareToPlay (player.hopSize, player.sampleRate);
    if (! backgroundTransport.isPlaying())
        backgroundTransport.start();
    const double outputRate = getOutputSampleRate();
    if (player.sampleRate > 0.0 && outputRate > 0.0)
    {
        // The position is copied out first, so that the player's lock is not held during the call
        // into the transport.
        int32_t position = 0;
        {
            const juce::ScopedLock sl (player.lock);
            position = player.renderPosition;
        }
        backgroundTransport.setNextReadPosition (position);
    }
}

void Session::syncTrackPlayer (int32_t trackId)
{
    auto it = tracks.find (trackId);
    const auto* clip = arrangement.getClip (trackId);
    if (it == tracks.end() || clip == nullptr)
        return;
    setPlayerTimesFromClip (*it->second, *clip);
}

// Parks the players of removed clips, then brings back those whose clips exist again, and returns
// the ids brought back. An id found in both clip lists ends up in tracks.
std::vector<int32_t> Session::updateAllClips()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    std::vector<int32_t> restored;
    {
        // Only moving players between the maps happens under the playback lock; node handles
        // move without allocating.
        const PlaybackAndDocumentLock locks (*this);
        for (auto it = tracks.begin(); it != tracks.end();)
        {
            // Taken before extract(), which makes the iterator of the extracted node unusable for
            // stepping on.
            const auto next = std::next (it);
            if (arrangement.removedClips.count (it->first) != 0)
                parkedTracks.insert (tracks.extract (it));
            it = next;
        }
        for (auto it = parkedTracks.begin(); it != parkedTracks.end();)
        {
            const auto next = std::next (it);
            if (arrangement.clips.count (it->first) != 0)
            {
                restored.push_back (it->first);
                tracks.insert (parkedTracks.extract (it));
            }
            it = next;
        }
    }
    // Runs after the locks are released, since updateClip() takes the document lock itself and
    // sends notices.
    for (const auto id : restored)
        updateClip (id);
    return restored;
}

// Renews only the clip's end and the tail; start and source offset stay. Without a player the
// engines are still checked and the notice sent; false means only that the clip does not exist.
bool Session::updateClip (int32_t trackId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto* clip = arrangement.getClip (trackId);
    if (clip == nullptr)
        return false;
    {
        // The render step pauses while the player and the engines change; the audio thread
        // goes on playing what is queued.
        const juce::ScopedLock dl (documentLock);
        if (auto it = tracks.find (trackId); it != tracks.end())
        {
            auto& player = *it->second;
            const juce::ScopedLock sl (player.lock);
            player.clipEnd = roundHalfAwayFromZero (clip->getClipEnd() * player.sampleRate);
            player.tailLength = player.sourceReader.hasSource()
                                    ? player.frameSize - (int32_t) (player.sourceReader.getTargetLength() % player.hopSize)
                                    : player.frameSize;
        }
        // Takes documentLock a second time on this thread, which a juce::CriticalSection allows.
        prepareTrackRendering();
    }
    notices.clipsChanged (trackId);
    return true;
}

void Session::keepReader (std::unique_ptr<juce::AudioFormatReader> reader)
{
    readers.push_back (std::move (reader));
}

void Session::keepPlayerReader (int32_t trackId, std::unique_ptr<juce::AudioFormatReader> reader)
{
    // The pointer must be taken before the move, which leaves reader null.
    playerReaders[trackId] = reader.get();
    readers.push_back (std::move (reader));
}

// Destroys the reader but leaves players and playerReaders as they are, so whatever still reads
// from it has to go first.
void Session::dropReader (const juce::AudioFormatReader* reader)
{
    readers.erase (std::remove_if (readers.begin(), readers.end(), [reader] (const auto& r) { return r.get() == reader; }),
                   readers.end());
}

void Session::clearReaders()
{
    readers.clear();
}

// The former players and readers end up in data, so the caller decides when they are freed. No
// lock is taken here.
void Session::swapTrackData (TrackData& data, std::map<int32_t, juce::AudioFormatReader*>&& readerOfTrack)
{
    data.tracks.swap (tracks);
    data.parkedTracks.swap (parkedTracks);
    data.readers.swap (readers);
    playerReaders = std::move (readerOfTrack);
}

// The map must not gain or lose players before unlockTrackPlayers(), or locks and unlocks would no
// longer pair up.
void Session::lockTrackPlayers()
{
    for (auto& [id, player] : tracks)
        player->lock.enter();
}

void Session::unlockTrackPlayers()
{
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        it->second->lock.exit();
}

void Session::clearTrackData()
{
    renderState.engineSets.clear();
    // No slot count equals -1, so the next prepareTrackRendering() builds the engines again.
    builtEngineSets = -1;
    builtLayout = { -1, false, false };
    tracks.clear();
    parkedTracks.clear();
    playerReaders.clear();
}

// Players and readers leave together, and the raw pointers in playerReaders are cleared because
// their owners go with the result.
Session::TrackData Session::takeTrackData()
{
    TrackData data;
    const PlaybackAndDocumentLock locks (*this);
    data.tracks.swap (tracks);
    data.parkedTracks.swap (parkedTracks);
    data.readers.swap (readers);
    playerReaders.clear();
    return data;
}

void Session::prepareTrackRendering()
{
    const juce::ScopedLock dl (documentLock);
    std::vector<RenderSpan> spans;
    EngineSetLayout layout;
    layout.voiceCount = harmonyVoiceCount;
    for (const auto& [id, player] : tracks)
    {
        const double rate = player->sampleRate;
        // Spans are in seconds, so that players of different rates compare. At 44100, a start of
        // 44100, an end of 88200 and 4410 samples of tail and priming together give 1.0 to 2.28.
        spans.push_back ({ player->clipStart / rate,
                           (player->clipEnd + player->tailLength + player->primingLength) / rate + 0.18 });
        // One player above 60000 is enough to set this for the whole layout.
        layout.highRate |= rate > 60000.0;
        if (const auto* source = arrangement.getSource (player->sourceId))
            layout.secondChannel |= source->channelsDiffer;
    }
    const int count = countRenderSlots (spans);
    const auto range = harmonicRangeOf (arrangement);
    // Building is left out while count and layout stay the same; such an edit only renews the
    // harmonic range below.
    if (count != builtEngineSets || ! (layout == builtLayout))
    {
        renderState.buildEngineSets (count, layout, range);
        builtEngineSets = count;
        builtLayout = layout;
    }
    renderState.setHarmonicRange (range);   // the engines cover every source's spacings
}

} // namespace harlune
