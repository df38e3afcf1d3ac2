#include "dsp/RenderScheduling.h"

#include "dsp/BlockGain.h"
#include "dsp/EditorRenderState.h"
#include "dsp/ReferenceSounds.h"
#include "dsp/RenderEditor.h"
#include "dsp/RenderQueueLimits.h"
#include "dsp/SegmentRendering.h"
#include "dsp/TrackPlayer.h"
#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/Arrangement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace harlune
{
namespace
{

/** Takes a pending position request off the player (under its lock) and applies it. */
void applyPendingRequest (RenderEditor& editor, TrackPlayer& player)
{
    if (! player.pendingRequest.pending.load())
        return;
    uint64_t key = 0;
    int32_t trackId = -1, position = 0;
    bool reset = true, fade = false, display = false;
    {
        const juce::ScopedLock sl (player.lock);
        const auto& r = player.pendingRequest;
        key = r.regionKey;
        trackId = r.trackId;
        position = r.position;
        reset = r.reset;
        fade = r.fade;
        display = r.updateDisplay;
        player.pendingRequest.pending = false;
    }
    editor.setPlayPosition (key, trackId, position, reset, fade, display);
}

int queuedSamples (TrackPlayer& player)
{
    const juce::ScopedLock sl (player.lock);
    return player.fifo.fill;
}

/** The render margin L in track samples: the host's block, converted to the track's rate. */
int renderMargin (const RenderEditor& editor, const TrackPlayer& player)
{
    return (int) std::ceil ((double) editor.getHostBlockLength() / editor.getOutputSampleRate() * player.sampleRate);
}

/** Step 5.10: Hann halves over the first and the last hop of the clip. */
void applyRegionFades (TrackPlayer& player, juce::AudioBuffer<float>& block, int first, int n)
{
    const int hop = player.hopSize;
    if (block.hasBeenCleared() || n <= 0 || (! player.fadeInAtStart && ! player.fadeOutAtEnd))
        return;
    const auto window = makeHannWindow (2 * hop, false);
    const auto fadeSpan = [&] (int spanStart, int windowOffset) {
        const int from = std::max (player.renderPosition, spanStart);
        const int to = std::min (player.renderPosition + n, spanStart + hop);
        for (int p = from; p < to; ++p)
            for (int c = 0; c < 2; ++c)
                block.getWritePointer (c)[p - player.renderPosition + first] *= window[(size_t) (windowOffset + p - spanStart)];
    };
    if (player.fadeInAtStart)
        fadeSpan (player.clipStart, 0);
    if (player.fadeOutAtEnd)
        fadeSpan (player.clipEnd - hop, hop);
}

/** Step 5.11: silence after the clip's end. */
void clearPastEnd (TrackPlayer& player, juce::AudioBuffer<float>& block, int first, int n)
{
    const int over = player.renderPosition + n - player.clipEnd;
    if (over <= 0 || block.hasBeenCleared())
        return;
    const int k = std::min (over, n);
    const int from = first + n - k;
    if (from == 0 && first + n >= block.getNumSamples())
        block.clear();
    else
        for (int c = 0; c < block.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (block.getWritePointer (c, from), k);
}

/** Step 5.8, bounded by the FIFO's free space: silence for the stretch between the play position
    and the clip's start. Returns true when the whole gap has been queued (or there is none). */
bool queueGap (RenderEditor& editor, TrackPlayer& player, int reserve)
{
    const int g = player.clipStart - player.renderPosition;
    if (g <= 0 || g > 32767)
        return true;
    const double ratio = editor.getOutputSampleRate() / player.sampleRate;
    const int whole = roundHalfAwayFromZero ((double) g * ratio);
    auto& silence = editor.getRenderState().conversionScratch;
    int w = 0;
    {
        const juce::ScopedLock sl (player.lock);
        const int free = player.fifo.capacity - player.fifo.fill - reserve;
        w = juce::jlimit (0, whole, free);
        if (w > 0)
        {
            silence.clear();
            player.fifo.write (silence, 0, w, player.outputPosition);
            player.outputPosition += w;
            player.renderPosition += w == whole ? g : std::min (g, roundHalfAwayFromZero ((double) w / ratio));
        }
    }
    if (w > 0)
        player.dataReady.signal();
    return w == whole;
}

/** Step 5.12: the block's useful samples into the FIFO, through the rate converter when the
    rates differ; the positions advance under the track lock. */
void queueBlock (RenderEditor& editor, TrackPlayer& player, juce::AudioBuffer<float>& block, int first, int n)
{
    const bool convert = player.sampleRate != editor.getOutputSampleRate();
    auto& scratch = editor.getRenderState().conversionScratch;
    const int w = convert ? player.ringBuffer.pull (block, scratch, first, n) : n;
    {
        const juce::ScopedLock sl (player.lock);
        jassert (player.fifo.fill + w <= player.fifo.capacity);
        if (convert)
            player.fifo.write (scratch, 0, w, player.outputPosition);
        else
            player.fifo.write (block, first, n, player.outputPosition);
        player.renderPosition += n;
        player.outputPosition += w;
    }
    player.dataReady.signal();
}

/** Step 5.13: the cycle jump and the end of the material (not when the host drives). */
void handleCycleAndEnd (RenderEditor& editor, TrackPlayer& player, int rememberedOutput)
{
    if (editor.isHostDriven())
        return;
    const auto cycle = editor.getCycleRange();
    const double rate = editor.getOutputSampleRate();
    const int e = roundHalfAwayFromZero ((double) cycle.end * rate);
    const bool cycling = cycle.on && cycle.start >= 0.0f && rememberedOutput < e;
    if (cycling && player.outputPosition >= e)
        editor.moveRenderPositions (cycle.start);
    if (player.renderPosition >= player.clipEnd)
    {
        if (cycling)
            editor.setPlayPosition (0, -1, std::max (0, roundHalfAwayFromZero ((double) cycle.start * rate)), false,
                                    editor.isTransportPlaying(), false);
        else
            editor.setPlaying (false);
    }
}

enum class TrackTurn { rendered, skipped };

/** Steps 5.2 to 5.13 for one due track that owns an engine set. */
void renderDueTrack (RenderEditor& editor, int32_t trackId, TrackPlayer& player, double& m, bool& requestArrived)
{
    const double outputRate = editor.getOutputSampleRate();
    auto& arrangement = editor.getArrangement();
    const auto* clip = arrangement.getClip (trackId);
    const auto* analysis = arrangement.getSource (player.sourceId);

    // 2. Enough queued: this track waits. The threshold leaves room for the largest block the
    // step may write, whatever the output rate.
    auto& state = editor.getRenderState();
    const auto* set = state.engineSets[(size_t) player.engineSlot].get();
    const int reserve = largestQueuedBlock (player, analysis, clip, set, outputRate);
    const int threshold = queueThreshold (outputRate, player.fifo.capacity, reserve);
    const int queued = queuedSamples (player);
    if (queued >= threshold || ! editor.isPlaying())
    {
        m = std::min (m, queued / outputRate);
        return;
    }

    // 3. Positions as they are now.
    const int rememberedOutput = player.outputPosition;

    // 8. (plug-ins) Silence up to the clip's start first, never past the free space: a long gap
    // fills over several steps and the block follows once it is queued.
    if (! editor.hasStandaloneHost() && ! queueGap (editor, player, reserve))
    {
        m = std::min (m, queuedSamples (player) / outputRate);
        return;
    }

    // 4. The block.
    auto& block = player.renderBuffer;
    int n = player.hopSize;
    renderTrackBlock (editor, player, trackId, editor.isRealtimeRendering(), block, n);
    if (player.pendingRequest.pending.load())
    {
        requestArrived = true;
        return;
    }

    // 5.-7. Background, reference sounds, the fade-in after a position change.
    const auto background = editor.getBackgroundTrack();
    if (background.source != nullptr)
        mixTrackBlock (editor, player, block, background, n);
    const auto sounds = editor.getReferenceSounds();
    if ((sounds.synth || sounds.click) && analysis != nullptr)
        addReferenceSounds (state, *analysis, roundHalfAwayFromZero ((double) player.renderPosition / player.hopSize),
                            sounds.synth, sounds.click, arrangement.referenceFrequency, player.sampleRate, block, n);
    if (state.fadeInPending.load() && ! block.hasBeenCleared() && n > 0)
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.applyGainRamp (c, 0, n, 0.0f, 1.0f);   // j / n
    state.fadeInPending = false;

    // 9. The offset into the first hop after a position change.
    const int first = std::min (player.hopOffset, n);
    n -= first;
    player.hopOffset = 0;

    // 10.-12. Region fades, silence past the end, the FIFO.
    applyRegionFades (player, block, first, n);
    clearPastEnd (player, block, first, n);
    queueBlock (editor, player, block, first, n);

    // 13.-14.
    handleCycleAndEnd (editor, player, rememberedOutput);
    m = std::min (m, queuedSamples (player) / outputRate);
}

} // namespace

int64_t scheduleRendering (RenderEditor& editor)
{
    // 1. Rendering off: nothing to do, and no lock taken.
    if (! editor.isPlaying())
        return 1000;

    // 2. The whole step under the document lock.
    const juce::ScopedLock documentLock (editor.getDocumentLock());
    auto& tracks = editor.getTrackPlayers();
    const int setCount = editor.getRenderState().getNumEngineSets();

    // 3. First pass: pending requests, which tracks are due, which sets are taken.
    std::vector<int32_t> due;
    std::vector<bool> used ((size_t) setCount, false);
    for (auto& [id, player] : tracks)
    {
        applyPendingRequest (editor, *player);
        const int margin = renderMargin (editor, *player);
        const bool isDue = player->positioned && player->clipStart - margin <= player->renderPosition
                           && player->renderPosition <= player->clipEnd + margin;
        if (! isDue)
        {
            player->engineSlot = -1;
            continue;
        }
        due.push_back (id);
        if (player->engineSlot >= setCount)
            player->engineSlot = -1;
        if (player->engineSlot >= 0)
            used[(size_t) player->engineSlot] = true;
    }

    // 4. Nothing due.
    if (tracks.empty())
        return 1000;
    if (due.empty())
    {
        for (auto& entry : tracks)
            if (entry.second->pendingRequest.pending.load())
                return 0;
        return 1000;
    }

    // 5. Second pass.
    double m = 1.0;
    for (auto& [id, player] : tracks)
    {
        if (std::find (due.begin(), due.end(), id) != due.end())
        {
            if (player->engineSlot == -1)
            {
                const auto freeSet = std::find (used.begin(), used.end(), false);
                if (freeSet != used.end())
                {
                    *freeSet = true;
                    player->engineSlot = (int32_t) (freeSet - used.begin());
                }
            }
            if (player->engineSlot >= 0)
            {
                bool requestArrived = false;
                renderDueTrack (editor, id, *player, m, requestArrived);
                if (requestArrived)
                    return 0;
            }
        }
        if (player->pendingRequest.pending.load())
            return 0;
    }

    // 6.
    return roundHalfAwayFromZero64 (1000.0 * m);
}

void mixTrackBlock (RenderEditor& editor, TrackPlayer& player, juce::AudioBuffer<float>& block, const BackgroundMix& background,
                    int n)
{
    auto* source = background.source;
    if (source == nullptr || n <= 0)
        return;
    const auto total = source->getTotalLength();
    // 1. Past the background's end.
    if ((juce::int64) player.backgroundPosition + n >= total)
        return;

    // 2. The balance takes the main signal down.
    const float g = background.balance / 100.0f;
    const float mainFactor = std::min (1.0f, 1.0f - g);
    if (mainFactor != 1.0f && ! block.hasBeenCleared())
    {
        if (mainFactor == 0.0f)
            block.clear();
        else
            block.applyGain (mainFactor);
    }

    // 3. The background, panned and balanced.
    if (total > 0)
    {
        auto& scratch = editor.getRenderState().conversionScratch;
        const juce::AudioSourceChannelInfo info (&scratch, 0, n);
        source->getNextAudioBlock (info);
        const float q = background.pan / 100.0f;
        const float u = std::min (1.0f, 1.0f + g);
        const int right = background.numChannels >= 2 ? 1 : 0;
        block.addFrom (0, 0, scratch, 0, 0, n, u * std::min (1.0f, 1.0f - q));
        block.addFrom (1, 0, scratch, right, 0, n, u * std::min (1.0f, 1.0f + q));
    }

    // 4.
    player.backgroundPosition += n;
}

} // namespace harlune
