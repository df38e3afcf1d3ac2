/*
 * Checks how a TrackPlayer starts out and what setTrackPlayPosition does to it: output samples
 * become track samples, these become an analysis frame plus an offset in its hop, and audio still
 * queued is kept, dropped or faded. PlacedSource supplies the clip and its analysis, queue() puts
 * audio straight into the player's fifo, and the tests then read the player's fields. No audio is
 * rendered, so a silent reader is enough.
 */
#include "dsp/TrackPlayer.h"

#include "analysis/MemoryAudioReader.h"
#include "model/Arrangement.h"
#include "model/FakeDocumentEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

juce::AudioFormatReader* silentReader (int length, double rate)
{
    return new test::MemoryAudioReader ({ std::vector<float> ((size_t) length, 0.0f) }, rate);
}

/** One source of frameCount frames at a rate, placed by one clip at position 0. */
struct PlacedSource
{
    PlacedSource (int frameCount, double rate, int hop = 256)
    {
        TrackAnalysis a;
        a.sampleRate = rate;
        a.hopSize = hop;
        for (int f = 0; f < frameCount; ++f)
            a.frameTimes.push_back ((float) (hop * f) / (float) rate);
        a.rawPitch.assign ((size_t) frameCount, 20.0f);
        arrangement.insertSource (0, std::make_unique<TrackAnalysis> (a));
        // The clip spans as many hops as there are frames: 200 frames at 44100 Hz give 51200
        // samples, about 1.161 s.
        clip = &arrangement.addClip (0, std::make_unique<Clip> (arrangement, 0, 0.0, frameCount * hop / rate, 0.0, 1.0, "c"));
    }

    // Declared before the arrangement, which is built on it and must be destroyed first.
    test::FakeDocumentEditor editor;
    Arrangement arrangement { editor };
    Clip* clip = nullptr;
};

// Every sample is 1, so a gain applied to the queue later can be read directly from the sample
// values. Tags count up by one per sample from firstTag.
void queue (TrackPlayer& player, int count, int firstTag)
{
    juce::AudioBuffer<float> ones (2, count);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, count);
    player.fifo.write (ones, 0, count, firstTag);
}

TEST (TrackPlayer, ConstructionSetsPrimingAndNoEngineSet)
{
    TrackPlayer player (4096, 256, silentReader (1000, 44100.0), true, 44100.0);
    EXPECT_EQ (player.primingLength, 1792);
    EXPECT_EQ (player.primingEnd, 1792);
    EXPECT_EQ (player.engineSlot, -1);
    EXPECT_FALSE (player.positioned);
    EXPECT_EQ (player.renderBuffer.getNumSamples(), 32768);
    EXPECT_EQ (player.fifo.capacity, 32768);
}

TEST (TrackPlayer, PositionConvertsOutputSamplesToTrackSamples)
{
    PlacedSource s (2000, 44100.0);
    TrackPlayer player (4096, 256, silentReader (2000 * 256, 44100.0), true, 44100.0);
    // The clip lasts over 11 s, so the position lies inside it. Only outputPosition stays in
    // samples of the output rate.
    setTrackPlayPosition (player, *s.clip, 44100, true, false, 48000.0);
    EXPECT_EQ (player.renderPosition, 40517); // round (44100 / 48000 x 44100 = 40516.875)
    EXPECT_EQ (player.backgroundPosition, 40517);
    EXPECT_EQ (player.outputPosition, 44100);
    EXPECT_TRUE (player.positioned);
}

TEST (TrackPlayer, PositionFindsTheFrameAndTheOffsetWithinItsHop)
{
    // Frame rate from the analysis: at 48 kHz a hop of 256 is 187.5 frames per second.
    struct Case { double rate; int position; int frameStart; int hopOffset; };
    // 1000 lies in frame 3, which starts at 3 x 256 = 768, leaving 232. 1024 is exactly the start
    // of frame 4 and must not come out as frame 3 with an offset of 256.
    for (const auto& c : { Case { 44100.0, 1000, 768, 232 }, Case { 44100.0, 1024, 1024, 0 },
                           Case { 48000.0, 1000, 768, 232 }, Case { 48000.0, 2600, 2560, 40 } })
    {
        PlacedSource s (200, c.rate);
        TrackPlayer player (4096, 256, silentReader (200 * 256, c.rate), true, c.rate);
        // Values a new position has to clear, here without the reset flag; the checks below expect
        // 0 and -1.
        player.frameRunCount = 9;
        player.lastFrame = 4;
        setTrackPlayPosition (player, *s.clip, c.position, false, false, c.rate);
        EXPECT_EQ (player.frameStart, c.frameStart) << c.rate << " " << c.position;
        EXPECT_EQ (player.hopOffset, c.hopOffset) << c.rate << " " << c.position;
        EXPECT_EQ (player.primingEnd, c.frameStart + 1792);
        EXPECT_EQ (player.frameRunCount, 0);
        EXPECT_EQ (player.lastFrame, -1);
    }
}

TEST (TrackPlayer, PositionBeforeTheClipResumesAtTheClipStart)
{
    PlacedSource s (200, 44100.0);
    TrackPlayer player (4096, 256, silentReader (200 * 256, 44100.0), true, 44100.0);
    // The start is given to the player in samples and to the clip in seconds, and the two must
    // agree. Position 100 is then 4900 samples before the clip: the render position stays there,
    // while the frame stops at 0 instead of going negative.
    player.clipStart = 5000;
    player.sourceOffset = 0;
    s.clip->position = 5000.0 / 44100.0;
    setTrackPlayPosition (player, *s.clip, 100, false, false, 44100.0);
    EXPECT_EQ (player.renderPosition, 100);
    EXPECT_EQ (player.frameStart, 0);
    EXPECT_EQ (player.hopOffset, 0);
}

TEST (TrackPlayer, ResetWithoutFadeDropsQueuedAudioWithoutResetKeepsIt)
{
    PlacedSource s (200, 44100.0);
    TrackPlayer player (4096, 256, silentReader (200 * 256, 44100.0), true, 44100.0);
    queue (player, 1000, 0);
    setTrackPlayPosition (player, *s.clip, 500, false, false, 44100.0);
    EXPECT_EQ (player.fifo.fill, 1000);
    // Same position, now with the reset flag but no fade: the queue is emptied and no fade-in is
    // left to do.
    const auto change = setTrackPlayPosition (player, *s.clip, 500, true, false, 44100.0);
    EXPECT_EQ (player.fifo.fill, 0);
    EXPECT_FALSE (change.fadeInPending);
}

TEST (TrackPlayer, ResetWithFadeKeepsOneHopFadedOutLinearly)
{
    // With less than one hop queued everything stays; otherwise the oldest 256 samples do. The
    // ramp spans what is kept, so the gain reaches 0.5 at sample 50 of 100 and at sample 128 of
    // 256.
    for (const auto& [queued, kept] : { std::pair { 100, 100 }, std::pair { 1000, 256 } })
    {
        PlacedSource s (200, 44100.0);
        TrackPlayer player (4096, 256, silentReader (200 * 256, 44100.0), true, 44100.0);
        queue (player, queued, 7000);
        const auto change = setTrackPlayPosition (player, *s.clip, 0, true, true, 44100.0);
        EXPECT_TRUE (change.fadeInPending);
        ASSERT_EQ (player.fifo.fill, kept);
        for (int i = 0; i < kept; ++i)
        {
            EXPECT_FLOAT_EQ (player.fifo.buffer.getSample (0, i), 1.0f - (float) i / (float) kept);
            EXPECT_FLOAT_EQ (player.fifo.buffer.getSample (1, i), 1.0f - (float) i / (float) kept);
            // The kept samples keep the tags they were queued with.
            EXPECT_EQ (player.fifo.positions[(size_t) i], 7000 + i);
        }
    }
}

TEST (TrackPlayer, OutputRateSetsTheRingBufferOnlyWhenItChanges)
{
    TrackPlayer player (4096, 256, silentReader (1000, 44100.0), true, 44100.0);
    // The player was constructed with this output rate, so nothing changes. At 48000 the ring
    // buffer steps 44100 / 48000 = 0.91875 track samples per output sample.
    EXPECT_FALSE (player.setOutputRate (44100.0));
    EXPECT_TRUE (player.setOutputRate (48000.0));
    EXPECT_FLOAT_EQ (player.ringBuffer.rate, 44100.0f / 48000.0f);
    EXPECT_FALSE (player.setOutputRate (48000.0));
}

} // namespace
} // namespace harlune
