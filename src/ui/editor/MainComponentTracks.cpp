// Track players: the player of a new clip, copies for split-off clips, the output rate and the
// background track.

#include "ui/editor/MainComponent.h"

#include "foundation/Rounding.h"
#include "foundation/ThreadRoles.h"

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
        // With a frame of 2048, a hop of 512 and 10000 samples, the remainder is 272 and the tail
        // 1776. A length that is an exact multiple of the hop gives the whole frame. The hop size
        // must not be 0.
        return player.frameSize - (int32_t) (length % player.hopSize);
    }
}

void MainComponent::applyOutputRate (TrackPlayer& player, double rate)
{
    // Rebuilds the kernel only when the ratio changed (a NaN ratio always counts as changed).
    player.setOutputRate (rate);
}

// Turns the clip's times in seconds into samples at the player's own rate, not the output rate:
// 1.5 s at 44100 Hz becomes 66150. The player's lock covers all five fields, so a reader that
// takes it never sees a half-updated set.
void MainComponent::setPlayerTimesFromClip (TrackPlayer& player, const Clip& clip)
{
    const double rate = player.sampleRate;
    const juce::ScopedLock sl (player.lock);
    player.leadIn = std::max (0, roundHalfAwayFromZero ((double) clip.getStartOffset() * rate));
    player.clipStart = roundHalfAwayFromZero (clip.position * rate);
    player.clipEnd = roundHalfAwayFromZero (clip.getClipEnd() * rate);
    player.sourceOffset = roundHalfAwayFromZero (clip.offset * rate);
    player.tailLength = tailLengthOf (player);
}

void MainComponent::createTrackPlayer (int32_t clipId, const AudioSourceEntry& entry, const TrackAnalysis& source)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // May be null: the source id then comes from the analysis, and the clip times keep what the
    // constructor gave them.
    const auto* clip = arrangement.getClip (clipId);
    // The intake hands the entry's reader to the editor (keepReader), which keeps it for as long
    // as any player reads it; the player only reads.
    auto player = std::make_unique<TrackPlayer> (source.fftSize, source.hopSize, entry.reader, false, source.sampleRate);
    player->sourceId = clip != nullptr ? clip->sourceId : source.sourceId;
    if (clip != nullptr)
        setPlayerTimesFromClip (*player, *clip);
    applyOutputRate (*player, getOutputSampleRate());
    player->fadeInAtStart = entry.fadeAtHead;
    player->fadeOutAtEnd = entry.fadeAtTail;
    player->displayName = entry.name;
    if (const auto path = readerPaths.find (entry.reader); path != readerPaths.end())
    {
        player->audioPath = path->second;
        readerPaths.erase (path);
    }

    // Remembered so that copyTrackPlayer can build another player on the same reader.
    playerReaders[clipId] = entry.reader;

    // Taken only once the player is complete, so the locks are held just for the map assignment.
    const PlaybackAndDocumentLock locks (*this);
    tracks[clipId] = std::move (player);
}

void MainComponent::resetStandalonePlayback()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (standaloneProcessor == nullptr)
        return;
    const double rate = getOutputSampleRate();
    for (auto& [id, player] : tracks)
    {
        applyOutputRate (*player, rate);
        const juce::ScopedLock sl (player->lock);
        player->ringBuffer.reset();
        player->fifo.reset();
    }
    syncBackgroundTrack();
    setPlayPosition (0, -1, 0, true, false, true);
}

void MainComponent::copyTrackPlayer (int32_t fromId, int32_t toId)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto from = tracks.find (fromId);
    const auto* clip = arrangement.getClip (toId);
    // The target clip must already be in the arrangement, because the copy takes its times from
    // it.
    if (from == tracks.end() || clip == nullptr)
        return;
    auto& old = *from->second;
    // The count test keeps operator[] from adding an empty entry for fromId.
    auto* reader = playerReaders.count (fromId) != 0 ? playerReaders[fromId] : nullptr;
    auto player = std::make_unique<TrackPlayer> (old.frameSize, old.hopSize, reader, false, old.sampleRate);
    player->sourceId = old.sourceId;
    player->fadeInAtStart = old.fadeInAtStart;
    player->fadeOutAtEnd = old.fadeOutAtEnd;
    player->displayName = old.displayName;
    player->audioPath = old.audioPath;
    player->nextClipPosition = old.nextClipPosition;
    player->sourceFlag = old.sourceFlag;
    // The copy covers a different stretch, so its bounds, offset, lead-in and tail are worked out
    // from the new clip, not copied from the old player.
    setPlayerTimesFromClip (*player, *clip);
    applyOutputRate (*player, getOutputSampleRate());
    playerReaders[toId] = reader;

    // Declared before the locks so that it is destroyed after them: a player already stored under
    // toId is freed with both locks released. For a new id it stays null.
    std::unique_ptr<TrackPlayer> replaced;
    const PlaybackAndDocumentLock locks (*this);
    replaced = std::move (tracks[toId]);
    tracks[toId] = std::move (player);
}

void MainComponent::setSampleRate (double rate)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // Written as a negation so that NaN is refused along with 0 and negative rates.
    if (! (rate > 0.0))
        return;
    outputSampleRate.store (rate);
    // Parked players get the rate too, or they would still hold the old one when used again.
    for (auto* map : { &tracks, &parkedTracks })
        for (auto& [id, player] : *map)
        {
            applyOutputRate (*player, rate);
            if (standaloneProcessor != nullptr)
            {
                const juce::ScopedLock sl (player->lock);
                player->ringBuffer.reset();
                player->fifo.reset();
            }
        }
    syncBackgroundTrack();
}

void MainComponent::preparePlayback (int hostBlockSize, bool stereo, double sampleRate)
{
    blockSize.store (hostBlockSize);
    stereoOutput.store (stereo);
    // An unchanged rate skips the pass over all players. A changed one must arrive on the message
    // thread, which setSampleRate asserts.
    if (sampleRate != getOutputSampleRate())
        setSampleRate (sampleRate);
}

void MainComponent::syncBackgroundTrack()
{
    // The background follows the player with id 0; find is used because operator[] would insert an
    // empty player.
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
        // The position is copied out under the player's lock, which is released before the
        // transport is moved, so the two are never held up by each other here.
        int32_t position = 0;
        {
            const juce::ScopedLock sl (player.lock);
            position = player.renderPosition;
        }
        backgroundTransport.setNextReadPosition (position);
    }
}

} // namespace harlune
