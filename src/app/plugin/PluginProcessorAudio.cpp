// PluginProcessor: the host's audio callback and its host-position bookkeeping. Audio thread:
// nothing here allocates, does I/O or waits on a lock (see the class comment).

#include "app/plugin/PluginProcessor.h"

#include "foundation/Rounding.h"
#include "model/TimeMapRegistry.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace harlune
{

namespace
{
    /** A host position this far from the expected one is a jump. */
    constexpr int64_t jumpTolerance = 10;
}

PluginProcessor::HostPosition PluginProcessor::readHostPosition()
{
    HostPosition p;
    auto* head = getPlayHead();
    if (head == nullptr)
        return p;
    const auto info = head->getPosition();
    if (! info.hasValue())
        return p;

    if (const auto bpm = info->getBpm())
        p.tempo = *bpm;
    if (const auto signature = info->getTimeSignature())
    {
        p.numerator = signature->numerator;
        p.denominator = signature->denominator;
    }
    if (const auto samples = info->getTimeInSamples())
    {
        p.rawSamplePosition = *samples;
        p.samplePosition = std::max<int64_t> (0, *samples);
    }
    if (const auto seconds = info->getTimeInSeconds())
        p.time = *seconds;
    if (const auto quarters = info->getPpqPosition())
        p.quarters = *quarters;
    if (const auto loop = info->getLoopPoints())
    {
        p.loopStart = loop->ppqStart;
        p.loopEnd = loop->ppqEnd;
    }
    p.looping = info->getIsLooping();
    p.playing = info->getIsPlaying();
    p.startsBeforeZero = p.rawSamplePosition == 0 && p.quarters < 0.0;
    return p;
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (extension.isBound())
    {
        processHostDocument (buffer, readHostPosition());
        return;
    }
    if (audioTrack.load (std::memory_order_acquire) == nullptr)
        return;

    processOwnTrack (buffer, readHostPosition());
}

void PluginProcessor::storeHostPosition (PluginBase& track, const HostPosition& position)
{
    track.hostTime.store ((float) position.time, std::memory_order_relaxed);
    track.setHostCycle (position.looping, position.loopStart, position.loopEnd);
    if (position.tempo > 0.1)
        track.hostTempo.store (position.tempo, std::memory_order_relaxed);
    if (position.numerator != 0)
        track.hostNumerator.store (position.numerator, std::memory_order_relaxed);
    if (position.denominator != 0)
        track.hostDenominator.store (position.denominator, std::memory_order_relaxed);
}

void PluginProcessor::processOwnTrack (juce::AudioBuffer<float>& buffer, const HostPosition& position)
{
    auto* own = audioTrack.load (std::memory_order_acquire);
    if (own == nullptr)
        return;
    auto& track = *own;
    auto& editor = track.editor;
    auto& session = editor.getSession();
    const int numSamples = buffer.getNumSamples();

    // 1. The time map's first fill: posted, applied by the message thread. A busy registry is
    //    asked again with the next block.
    {
        auto& registry = TimeMapRegistry::getInstance();
        auto& lock = registry.getLock();
        if (lock.tryEnterRead())
        {
            const auto* map = registry.findTimeMap (track.timeMapKey);
            const bool filled = map != nullptr && map->initialised;
            lock.exitRead();
            if (! filled)
            {
                TempoRecord first;
                first.tempo = position.tempo;
                first.numerator = position.numerator;
                first.denominator = position.denominator;
                first.placeholder = true;
                if (registry.postHostTempo (track.timeMapKey, first))
                    timeMapPosted = true;
            }
        }
    }

    // 2. Host time, loop range, tempo and signature.
    storeHostPosition (track, position);

    // 3. Play state, then the position bookkeeping.
    if (auto* use = findTrackUseRecord (editor))
    {
        if (session.isTransportPlaying() != position.playing)
            session.setTransportState (position.playing);
        use->lastPlaying = position.playing;
    }
    renderTrackRegion (numSamples, position, editor);
    resynchronisePlayers (session, position);

    // 5. Block size and output width (the rate itself changes in prepareToPlay).
    if (session.getOutputSampleRate() == preparedRate)
        session.preparePlayback (preparedBlockSize, getTotalNumOutputChannels() > 1, preparedRate);

    auto& recorder = session.getTransferRecorder();
    if (recorder.isArmed())
    {
        // 6. Recording: the host's signal passes through unchanged.
        if (position.playing)
        {
            TransferRecorder::HostBlock block;
            block.rawPosition = position.rawSamplePosition;
            block.numSamples = numSamples;
            block.sampleRate = preparedRate;
            block.editorRate = session.getOutputSampleRate();
            block.fillsGaps = block.skipsOneMore = isLogicHost();
            block.timing.time = position.time;
            block.timing.position = position.quarters;
            block.timing.tempo = position.tempo;
            block.timing.numerator = position.numerator;
            block.timing.denominator = position.denominator;
            recorder.recordBlock (buffer, block);
        }
        else
        {
            recorder.requestFinish();
        }
        return;
    }

    // 7. The document's audio replaces the host's inside its ranges; elsewhere the track keeps
    //    advancing in the scratch buffer and the host's signal passes. A busy range lock counts
    //    as outside every range. Either way only the block's samples from host sample 0 on are
    //    rendered: through a pre-roll the track waits at 0, where its requests place it, and
    //    reaches the timeline's start in step with the host. A clamped pre-roll block, which
    //    says only that it begins before 0, renders nothing; the block after it starts where the
    //    track stands, at its true place.
    const double blockSeconds = numSamples / preparedRate;
    const int skip = position.startsBeforeZero ? numSamples
                   : position.rawSamplePosition < 0 ? (int) std::min<int64_t> (-position.rawSamplePosition, numSamples)
                                                    : 0;
    bool busy = false;
    const bool inside = session.hasProcessingRegionIn (std::max (0.0f, (float) position.time),
                                                       (float) (position.time + blockSeconds), busy);
    if (inside)
    {
        if (skip < numSamples)
        {
            buffer.clear();
            const juce::AudioSourceChannelInfo window (&buffer, skip, numSamples - skip);
            session.renderTracks (window, nullptr, 0, position.samplePosition);
        }
    }
    else
    {
        const int n = std::min (numSamples, scratch.getNumSamples()) - skip;
        if (n > 0)
        {
            const juce::AudioSourceChannelInfo window (&scratch, 0, n);
            session.renderTracks (window, nullptr, 0, position.samplePosition);
        }
    }

    if (! position.playing)
    {
        buffer.clear();
        session.renderPreview (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
    }
}

bool PluginProcessor::needsHostPosition (const TrackPlayer& player) noexcept
{
    // A placed player is not tested for drift against the host: a test of its render position
    // and queued samples against the host's (a block past its start, the host within a block of
    // it) holds in steady playback too, at the second block, and re-priming an edited render
    // there is an audible jump. Jumps of the host are caught by the position bookkeeping.
    return ! player.pendingRequest.pending.load() && ! player.positioned;
}

int32_t PluginProcessor::placeBeforeClip (const TrackPlayer& player, int64_t hostPosition, double outputRate,
                                          int hostBlock) noexcept
{
    if (! player.positioned || player.pendingRequest.pending.load() || outputRate <= 0.0)
        return -1;
    // The render step's margin: a host block before the clip, in track samples.
    const double ratio = outputRate / player.sampleRate;
    const int margin = (int) std::ceil ((double) hostBlock / ratio);
    if (player.renderPosition >= player.clipStart - margin)
        return -1;
    const auto marginStart = (int64_t) std::ceil ((double) (player.clipStart - margin) * ratio);
    const auto ahead = (int64_t) std::lround (0.25 * outputRate);
    if (hostPosition + ahead < marginStart || hostPosition >= (int64_t) std::floor ((double) player.clipEnd * ratio))
        return -1;
    return (int32_t) std::max (hostPosition, marginStart);
}

void PluginProcessor::resynchronisePlayers (Session& session, const HostPosition& position)
{
    // The tracks are looked at under the playback lock, which is only tried, and each player under
    // its own, also only tried: a busy one is looked at again with the next block.
    std::array<std::pair<int32_t, int32_t>, 16> requests;   // track id, position
    size_t count = 0;
    const auto clamped = (int32_t) std::max<int64_t> (0, position.samplePosition);
    {
        const juce::GenericScopedTryLock<juce::CriticalSection> sl (session.getPlaybackLock());
        if (! sl.isLocked())
            return;
        for (auto& [id, player] : session.getTrackPlayers())
        {
            if (count == requests.size())
                break;
            const juce::GenericScopedTryLock<juce::CriticalSection> pl (player->lock);
            if (! pl.isLocked())
                continue;
            if (needsHostPosition (*player))
                requests[count++] = { id, clamped };
            else if (const auto at = position.playing ? placeBeforeClip (*player, clamped, session.getOutputSampleRate(),
                                                                         session.getHostBlockLength())
                                                      : -1;
                     at >= 0)
                requests[count++] = { id, at };
        }
    }

    for (size_t i = 0; i < count; ++i)
        session.requestPlayPosition (0, requests[i].first, requests[i].second);
}

bool PluginProcessor::hostPositionJumped (const TrackUseRecord& use, const HostPosition& position,
                                          Session& session) const
{
    const auto p = (int32_t) position.rawSamplePosition;
    const int64_t distance = std::llabs ((int64_t) p - (int64_t) use.expectedPosition);
    if (distance <= jumpTolerance || (p == use.lastPosition && ! position.playing))
        return false;
    // After a clamped pre-roll block, which began somewhere before 0, the next block may begin
    // anywhere from 0 to that block's length.
    if (use.lastStartedBeforeZero && p >= 0 && (int64_t) p <= (int64_t) use.expectedPosition + jumpTolerance)
        return false;
    if (p >= 0 && use.lastPosition != 0 && (! isLogicHost() || p < use.expectedPosition))
        session.getTransferRecorder().requestFinish();
    return true;
}

void PluginProcessor::renderTrackRegion (int numSamples, const HostPosition& position, MainComponent& editor)
{
    auto* use = findTrackUseRecord (editor);
    if (use == nullptr)
        return;
    auto& session = editor.getSession();

    session.setRealtimeRendering (! isNonRealtime());

    const auto p = (int32_t) position.rawSamplePosition;
    if (hostPositionJumped (*use, position, session))
        session.requestPlayPosition (0, -1, (int32_t) std::max<int64_t> (0, position.samplePosition));

    use->lastRegions.clear();   // no host regions in own-track mode
    use->lastPosition = p;
    use->expectedPosition = numSamples + p;
    use->lastStartedBeforeZero = position.startsBeforeZero;
}

} // namespace harlune
