/*
 * Checks a ring of audio frames that keeps a source position beside each frame. write() copies
 * part of a block in at writePos and numbers the frames upward from a given position; read() takes
 * frames out at readPos, by copy or by addition, and returns one stored position. The tests set
 * writePos, readPos and fill by hand to put the wrap where they need it.
 */
#include "foundation/PreviewFifo.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{
    // The value tells channel and frame apart: with base 3, frame 5 of channel 1 holds 3 + 5 +
    // 1000 = 1008. This stays unambiguous below 1000 frames.
    juce::AudioBuffer<float> numberedBlock (int channels, int frames, float base)
    {
        juce::AudioBuffer<float> block (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                block.setSample (c, i, base + (float) i + 1000.0f * (float) c);
        return block;
    }
}

TEST (PreviewFifo, StartsEmptyAndNeverMarkedClear)
{
    PreviewFifo fifo;
    EXPECT_EQ (fifo.numChannels, 2);
    EXPECT_EQ (fifo.capacity, 32768);
    EXPECT_EQ (fifo.buffer.getNumSamples(), 32768);
    EXPECT_FALSE (fifo.buffer.hasBeenCleared());
    EXPECT_EQ (fifo.positions.size(), 32768u);
    EXPECT_EQ (fifo.positions[100], 0);
    EXPECT_EQ (fifo.writePos + fifo.readPos + fifo.fill, 0);
}

TEST (PreviewFifo, WriteWrapsAtTheEnd)
{
    PreviewFifo fifo;
    // Thirty frames fit before the end, so the 100 frames split into 30 and 70. The source range
    // starts at frame 10, hence samples from 10 on channel 0 and 1010 on channel 1.
    fifo.writePos = fifo.capacity - 30;
    const auto block = numberedBlock (2, 110, 0.0f);

    fifo.write (block, 10, 100, 5000);

    EXPECT_EQ (fifo.writePos, 70);
    EXPECT_EQ (fifo.fill, 100);
    for (int k = 0; k < 100; ++k)
    {
        const int index = (fifo.capacity - 30 + k) % fifo.capacity;
        ASSERT_EQ (fifo.positions[(size_t) index], 5000 + k);
        ASSERT_EQ (fifo.buffer.getSample (0, index), (float) (10 + k));
        ASSERT_EQ (fifo.buffer.getSample (1, index), (float) (1010 + k));
    }

    // Reaching the end exactly leaves writePos at capacity; the next write wraps at once.
    fifo.writePos = fifo.capacity - 10;
    fifo.write (block, 0, 10, 0);
    EXPECT_EQ (fifo.writePos, fifo.capacity);
    fifo.write (block, 0, 5, 77);
    EXPECT_EQ (fifo.writePos, 5);
    EXPECT_EQ (fifo.positions[0], 77);
}

TEST (PreviewFifo, ReadReturnsThePositionOfTheMiddleFrameAndWraps)
{
    PreviewFifo fifo;
    for (int i = 0; i < fifo.capacity; ++i)
        fifo.positions[(size_t) i] = 100000 + i;
    // The middle of 512 frames lies 256 further on: 32600 + 256 - 32768 = 88. readPos becomes
    // 32600 + 512 - 32768 = 344, and fill drops to 600 - 512 = 88.
    fifo.readPos = 32600;
    fifo.fill = 600;

    juce::AudioBuffer<float> out (2, 512);
    juce::AudioSourceChannelInfo info (&out, 0, 512);
    EXPECT_EQ (fifo.read (info, true), fifo.positions[88]);
    EXPECT_EQ (fifo.readPos, 344);
    EXPECT_EQ (fifo.fill, 88);
}

TEST (PreviewFifo, ReadCopiesOrAddsAcrossTheWrap)
{
    PreviewFifo fifo (2, 64);
    fifo.writePos = 60;
    fifo.readPos = 60;
    fifo.write (numberedBlock (2, 8, 1.0f), 0, 8, 0);

    juce::AudioBuffer<float> out (2, 10);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.5f, 10);
    // Output starts at frame 2, so frame 1 must keep its 0.5.
    juce::AudioSourceChannelInfo info (&out, 2, 8);

    fifo.read (info, false);
    EXPECT_EQ (fifo.readPos, 4);
    EXPECT_EQ (out.getSample (0, 1), 0.5f);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (out.getSample (0, 2 + k), 0.5f + 1.0f + (float) k);
        EXPECT_EQ (out.getSample (1, 2 + k), 0.5f + 1001.0f + (float) k);
    }

    // The first read brought fill to 0, yet going back by hand delivers the same frames: read()
    // goes by readPos and does not hold back on fill.
    fifo.readPos = 60;
    fifo.read (info, true);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (out.getSample (0, 2 + k), 1.0f + (float) k);
}

TEST (PreviewFifo, ClearSourceStoresZerosAndOneChannelDestinationGetsChannelZero)
{
    PreviewFifo fifo (2, 64);
    fifo.write (numberedBlock (2, 16, 3.0f), 0, 16, 0);
    juce::AudioBuffer<float> silent (2, 16);
    silent.clear();
    // Zeros must really overwrite frames 0 to 7, even from a source flagged as cleared; frame 8
    // keeps 3 + 8 = 11.
    fifo.writePos = 0;
    fifo.write (silent, 0, 8, 0);
    EXPECT_FALSE (fifo.buffer.hasBeenCleared());
    EXPECT_EQ (fifo.buffer.getSample (0, 7), 0.0f);
    EXPECT_EQ (fifo.buffer.getSample (0, 8), 11.0f);

    // Adding zeros changes nothing; copying zeros into a cleared destination marks it not clear.
    juce::AudioBuffer<float> out (2, 8);
    juce::FloatVectorOperations::fill (out.getWritePointer (0), 2.0f, 8);
    juce::FloatVectorOperations::fill (out.getWritePointer (1), 2.0f, 8);
    juce::AudioSourceChannelInfo info (&out, 0, 8);
    fifo.read (info, false);
    EXPECT_EQ (out.getSample (0, 3), 2.0f);

    out.clear();
    fifo.readPos = 0;
    fifo.read (info, true);
    EXPECT_FALSE (out.hasBeenCleared());
    EXPECT_EQ (out.getSample (1, 3), 0.0f);

    juce::AudioBuffer<float> mono (1, 8);
    mono.clear();
    juce::AudioSourceChannelInfo monoInfo (&mono, 0, 8);
    // Frame 8 holds 11 on channel 0 and 1011 on channel 1, so 11 rules out a mix of both.
    fifo.readPos = 8;
    fifo.read (monoInfo, true);
    EXPECT_EQ (mono.getSample (0, 0), 11.0f);
}

} // namespace harlune
