/*
 * Sets up a track's playback state and moves it to a new play position. A move holds the player's
 * lock throughout: it empties or fades the queued audio, converts the output position to track
 * samples, finds the analysis frame through the clip and clears the render-step state, so the
 * audio thread never sees it half done.
 */
#include "dsp/TrackPlayer.h"

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/Clip.h"

#include <algorithm>

namespace harlune
{

// Both source readers share one format reader, but only sourceReader may own it. It is declared
// before secondReader and so destroyed after it.
TrackPlayer::TrackPlayer (int32_t frameSizeToUse, int32_t hopSizeToUse, juce::AudioFormatReader* reader, bool ownsReader,
                          double rate)
    : frameSize (frameSizeToUse),
      hopSize (hopSizeToUse),
      sampleRate (rate),
      renderBuffer (2, bufferLength),
      fifo (2, bufferLength),
      sourceReader (frameSizeToUse, hopSizeToUse, reader, ownsReader, rate),
      secondReader (frameSizeToUse, hopSizeToUse, reader, false, rate)
{
    renderBuffer.clear();
    // With a frame of 2048 and a hop of 512 this gives 1024 - 512 = 512 samples.
    primingLength = primingEnd = frameSize / 2 - hopSize;
}

bool TrackPlayer::setOutputRate (double outputRate)
{
    const juce::ScopedLock sl (lock);
    const auto r = (float) (sampleRate / outputRate);
    // The exact comparison works because the same two rates yield the same float; an unchanged
    // rate then leaves the ring buffer's contents alone.
    if (r == ringBuffer.rate)
        return false;
    ringBuffer.setRate (r);
    return true;
}

TrackPositionChange setTrackPlayPosition (TrackPlayer& player, const Clip& clip, int32_t position, bool reset, bool fade,
                                          double outputRate)
{
    TrackPositionChange change;
    const juce::ScopedLock sl (player.lock);

    // 1. Queued audio: dropped, or its first hop kept with a linear fade-out.
    if (reset)
    {
        change.fadeInPending = fade;
        if (! fade)
        {
            player.ringBuffer.reset();
            player.fifo.reset();
        }
        else
        {
            const int n = std::min (player.fifo.fill, (int) player.hopSize);
            juce::AudioBuffer<float> kept (2, std::max (n, 1));
            int tag = 0;
            if (n > 0)
            {
                const juce::AudioSourceChannelInfo info (&kept, 0, n);
                tag = player.fifo.read (info, true);
                // read returns the tag of the middle sample: the first one is n / 2 earlier.
                tag -= n / 2;
                for (int c = 0; c < kept.getNumChannels(); ++c)
                {
                    auto* d = kept.getWritePointer (c);
                    // The gain falls from 1 to 1 / n: for n = 4 it is 1, 0.75, 0.5, 0.25.
                    for (int i = 0; i < n; ++i)
                        d[i] *= 1.0f - (float) i / (float) n;
                }
            }
            player.ringBuffer.reset();
            player.fifo.reset();
            if (n > 0)
                player.fifo.write (kept, 0, n, tag);
        }
    }

    // 2. Render position in track samples.
    const int32_t p = roundHalfAwayFromZero ((double) position / outputRate * player.sampleRate);
    player.renderPosition = p;
    player.backgroundPosition = p;
    player.outputPosition = position;

    // 3. The analysis frame to resume at, and how far into its hop the position lies.
    const int32_t q = std::max (p, player.clipStart);
    const int32_t f = clip.frameAtTime ((float) ((double) q / player.sampleRate));
    player.frameStart = f * player.hopSize;
    // s is the same place counted in source samples: with clipStart 1000, sourceOffset 200 and q =
    // 1500 it is 700. The frame found may begin after s, and then the one before it is used: with
    // a hop of 512 and f = 2 the frame start drops from 1024 to 512 and the hop offset becomes
    // 188.
    const int32_t s = q + player.sourceOffset - player.clipStart;
    if (f > 0 && player.frameStart > s)
        player.frameStart = (f - 1) * player.hopSize;
    const int32_t offset = s - player.frameStart;
    player.hopOffset = offset > 0 ? offset % player.hopSize : 0;
    player.primingEnd = player.frameStart + player.primingLength;

    // 4. Render-step state.
    player.positioned = true;
    player.frameRunCount = 0;
    player.lastFrame = -1;
    player.sourceShift = 0;
    return change;
}

} // namespace harlune
