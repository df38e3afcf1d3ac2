/*
 * Carries audio blocks from the audio thread to a WAV file through two queues: the samples, and
 * one header per block saying how many samples belong to it. The writer thread takes a header,
 * then exactly its samples, so the queues stay in step only while each header's count is consumed
 * in full. An atomic phase decides whether blocks are accepted, and finishRequested tells the
 * writer to drain and close. The writer then posts a message that leads to finish(), which joins
 * the thread and frees the queues; only after that can arm() succeed again.
 */
#include "session/TransferRecorder.h"

#include "foundation/ThreadRoles.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace harlune
{

namespace
{
    // An AbstractFifo keeps one slot empty, so 65535 headers can wait at once.
    constexpr int headerCapacity = 65536;
    constexpr int streamBufferBytes = 32768;
    // meter() averages this many peaks with a fixed factor of 0.1, so the two must change
    // together.
    constexpr int peakWindowLength = 10;

    // Remembers names from the moment they are claimed, when no file of that name is on the disk
    // yet.
    struct TakenNames
    {
        std::mutex lock;
        std::set<juce::String> names;
    };

    TakenNames& takenNames()
    {
        static TakenNames taken;
        return taken;
    }
}

juce::File TransferRecorder::claimTransferFile (const juce::File& folder, const juce::String& base)
{
    auto& taken = takenNames();
    // Held over both the test and the insertion, so two recorders that start within the same
    // second cannot get the same name.
    const std::lock_guard<std::mutex> lock (taken.lock);
    for (int n = 0;; ++n)
    {
        const auto name = n == 0 ? base + ".wav" : base + "_" + juce::String (n) + ".wav";
        const auto file = folder.getChildFile (name);
        if (! file.exists() && taken.names.count (file.getFullPathName()) == 0)
        {
            taken.names.insert (file.getFullPathName());
            return file;
        }
    }
}

TransferRecorder::TransferRecorder() : juce::Thread ("Transfer Writer")
{
    // The writer thread takes weak references for its messages: make the shared one here, on the
    // message thread, so that the writer only ever copies it.
    const juce::WeakReference<TransferRecorder> first (this);
}

TransferRecorder::~TransferRecorder()
{
    // Waits for the writer thread before the members it uses are destroyed. onFinished can still
    // be called from here.
    finish();
}

//==================================================================================================
// Message thread

bool TransferRecorder::arm (const juce::File& transferFolder, int numChannels, int fifoSamples)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // A take that failed or is finishing keeps its phase until finish() has run, so arming is
    // refused until then.
    if (phase.load() != Phase::idle || isThreadRunning() || numChannels < 1 || fifoSamples < 1)
        return false;
    if (! transferFolder.isDirectory() && ! transferFolder.createDirectory().wasOk())
        return false;

    // Makes completion messages of earlier takes recognisable as out of date.
    ++arming;
    folder = transferFolder;
    channels = numChannels;
    sampleFifo.setSize (channels, fifoSamples);
    sampleIndex = std::make_unique<juce::AbstractFifo> (fifoSamples);
    headers.assign ((size_t) headerCapacity, {});
    headerIndex = std::make_unique<juce::AbstractFifo> (headerCapacity);
    writeBuffer.setSize (channels, 8192);
    peakWindow.reserve (peakWindowLength + 1);
    finishRequested = false;
    overflowed = false;
    reported = false;
    recordedSamples = 0;
    anchored = holding = false;
    {
        const juce::ScopedLock sl (resultLock);
        transferFile = juce::File();
        levelCurve.clear();
        tempoChanges.clear();
        recordingSampleRate = 0.0;
    }
    // Set after the queues are allocated, because recordBlock() goes by the phase alone before it
    // uses them.
    phase = Phase::armed;
    startThread();
    return true;
}

void TransferRecorder::finish()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // True before the first arming and after a completed finish(), so a repeated call does not
    // report the file twice.
    if (! isThreadRunning() && phase.load() == Phase::idle && sampleIndex == nullptr)
        return;

    finishRequested = true;
    // -1 waits without a time limit, however long the disk takes over the rest.
    stopThread (-1);   // the writer drains the FIFOs and closes the file before it leaves
    endFile();

    const auto file = getTransferFile();
    // When no file was started the path is empty, so this is false and onFinished stays silent.
    const bool wrote = file.existsAsFile();
    phase = Phase::idle;
    sampleFifo.setSize (0, 0);
    sampleIndex.reset();
    headers.clear();
    headers.shrink_to_fit();
    headerIndex.reset();
    nextHostPosition = previousBlockPosition = 0;
    anchored = holding = false;
    hopPeak = 0.0f;

    // Called last, when the recorder is idle again: the callback may arm it anew. The level curve
    // and tempo list stay readable until then.
    if (wrote && onFinished != nullptr)
        onFinished (file);
}

juce::File TransferRecorder::getTransferFile() const
{
    const juce::ScopedLock sl (resultLock);
    return transferFile;
}

std::vector<float> TransferRecorder::getLevelCurve() const
{
    // The result is a copy made under the lock, since the writer may be appending to the list.
    const juce::ScopedLock sl (resultLock);
    return levelCurve;
}

int TransferRecorder::getLevelStep() const
{
    const juce::ScopedLock sl (resultLock);
    return levelStep;
}

std::vector<TempoRecord> TransferRecorder::getTempoChanges() const
{
    const juce::ScopedLock sl (resultLock);
    return tempoChanges;
}

double TransferRecorder::getRecordingSampleRate() const
{
    const juce::ScopedLock sl (resultLock);
    return recordingSampleRate;
}

//==================================================================================================
// Audio thread

bool TransferRecorder::isArmed() const noexcept
{
    const auto p = phase.load();
    return p == Phase::armed || p == Phase::recording;
}

void TransferRecorder::requestFinish() noexcept
{
    // Only a running recording is ended. An armed recorder that has queued nothing stays armed,
    // and a failed one stays failed.
    auto expected = Phase::recording;
    if (phase.compare_exchange_strong (expected, Phase::finishing))
        finishRequested = true;
}

void TransferRecorder::recordBlock (const juce::AudioBuffer<float>& buffer, const HostBlock& block) noexcept
{
    const auto p = phase.load();
    if ((p != Phase::armed && p != Phase::recording) || block.numSamples <= 0)
        return;
    if (block.numSamples + block.rawPosition <= 0)
        return;   // the block ends before host sample 0

    // The block after a held first block tells where that one began.
    if (holding)
        placeHeldBlock (block.rawPosition, block.numSamples);
    // Read again because the writer may have set the phase to failed since the first look.
    if (phase.load() != Phase::armed && phase.load() != Phase::recording)
        return;

    BlockHeader header;
    header.count = block.numSamples;
    header.sampleRate = block.sampleRate;
    header.editorRate = block.editorRate;
    header.timing = block.timing;

    // A first block at 0 may lie partly or wholly before 0: it waits for the next one.
    if (! anchored && block.rawPosition == 0)
    {
        // The samples go in now without their header, so the writer cannot touch them until
        // placeHeldBlock() supplies it.
        if (queue (buffer, header, false))
        {
            held = header;
            holding = true;
            phase = Phase::recording;
        }
        return;
    }

    nextHostPosition = block.rawPosition;
    if (! anchored)
    {
        if (nextHostPosition < 0)
        {
            // A block of 512 samples at -100 drops 100, or 101 with skipsOneMore. The drop never
            // exceeds the block.
            header.drop = std::min (block.numSamples, (int) -nextHostPosition + (block.skipsOneMore ? 1 : 0));
            nextHostPosition = 0;
        }
        anchor (header, nextHostPosition);
    }

    if (block.fillsGaps)
    {
        // The previous block is taken to be as long as this one. With 512 samples at 2048 after a
        // block at 1024, the gap is 2048 - 1536 = 512. A first block or an overlap gives a
        // negative number and so no gap.
        const auto gap = nextHostPosition - (previousBlockPosition + block.numSamples);
        header.gap = gap > 0 ? (int) std::min<int64_t> (gap, std::numeric_limits<int>::max()) : 0;
        previousBlockPosition = nextHostPosition;
    }

    if (queue (buffer, header, true))
    {
        nextHostPosition += header.count - header.drop;
        phase = Phase::recording;
    }
}

void TransferRecorder::placeHeldBlock (int64_t nextPosition, int nextCount) noexcept
{
    holding = false;
    const int n = held.count;
    // With 512 held samples and the next block at 300, the held one began at -212: 212 are dropped
    // and 300 remain. A next block at 512 or later gives 0 and drops none. One at 0 drops all 512,
    // leaves the take unanchored, and is then held in its turn.
    const int64_t began = nextPosition < n ? nextPosition - n : 0;
    held.drop = (int) std::clamp<int64_t> (-began, 0, n);
    if (held.drop < n)
    {
        anchor (held, 0);
        nextHostPosition = began + n;
        previousBlockPosition = nextPosition - nextCount;   // the next block follows without a gap
    }
    queueHeader (held);   // also when all of it is dropped: the writer takes its samples off the FIFO
}

void TransferRecorder::anchor (BlockHeader& header, int64_t position) noexcept
{
    anchored = true;
    previousBlockPosition = position;
    startPosition.store ((int32_t) position, std::memory_order_relaxed);
    // Makes the writer open the file when it reaches this header, with the rates the header
    // carries.
    header.startsFile = true;
    if (header.drop > 0)
    {
        // The take's first sample is host sample 0.
        header.timing.time = 0.0;
        header.timing.position = 0.0;
    }
}

bool TransferRecorder::queue (const juce::AudioBuffer<float>& buffer, const BlockHeader& header, bool withHeader) noexcept
{
    // Room for this block's header and for a held one's, which comes later.
    if (sampleIndex->getFreeSpace() < header.count || headerIndex->getFreeSpace() < 2)
    {
        overflowed = true;
        // Either phase makes recordBlock() turn away further blocks; failed means that the take
        // had not begun.
        phase = phase.load() == Phase::armed ? Phase::failed : Phase::finishing;
        finishRequested = true;
        return false;
    }

    {
        // The samples are committed (the scope ends) before their header can be seen.
        const auto scope = sampleIndex->write (header.count);
        const bool silent = buffer.hasBeenCleared();
        auto copy = [&] (int destStart, int size, int sourceOffset)
        {
            for (int c = 0; c < channels; ++c)
            {
                // A channel the host does not deliver is recorded as silence, so that stale
                // samples in the queue are not written.
                if (silent || c >= buffer.getNumChannels())
                    sampleFifo.clear (c, destStart, size);
                else
                    sampleFifo.copyFrom (c, destStart, buffer, c, sourceOffset, size);
            }
        };
        // The free room may wrap round the end. In a queue of 1000, 256 samples from index 900
        // become 100 at the end and 156 at the start, the latter read from source offset 100.
        if (scope.blockSize1 > 0)
            copy (scope.startIndex1, scope.blockSize1, 0);
        if (scope.blockSize2 > 0)
            copy (scope.startIndex2, scope.blockSize2, scope.blockSize1);
    }

    if (withHeader)
        queueHeader (header);
    return true;
}

void TransferRecorder::queueHeader (const BlockHeader& header) noexcept
{
    // The header becomes visible when the scope ends, after it has been copied. queue() has made
    // sure of the room.
    const auto scope = headerIndex->write (1);
    headers[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = header;
}

//==================================================================================================
// Writer thread

void TransferRecorder::run()
{
    for (;;)
    {
        writeQueued();
        if (finishRequested.load())
        {
            // Blocks may have been queued between the first pass and the look at the flag, so the
            // queues are drained once more.
            writeQueued();
            break;
        }
        if (threadShouldExit())
        {
            writeQueued();
            break;
        }
        // The audio thread does not wake the writer; it looks every 5 ms by itself.
        wait (5);
    }

    endFile();
    // Posted before the completion message, so onProblem comes ahead of onFinished.
    if (overflowed.load())
        report ("Recording Stopped", "The recording was too fast for the disk; it ends here.");
    postFinished();
}

void TransferRecorder::writeQueued()
{
    while (headerIndex != nullptr && headerIndex->getNumReady() > 0)
    {
        BlockHeader header;
        {
            const auto scope = headerIndex->read (1);
            header = headers[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }

        // The samples still have to be taken off, or the next header would be matched with them.
        // The unused read scope ends at once and marks them as read.
        if (header.drop >= header.count)
        {
            // Wholly before host sample 0.
            sampleIndex->read (header.count);
            continue;
        }

        if (header.startsFile && writer == nullptr && ! startFile (header))
        {
            // Nothing more can be written for this arming: drop what is queued.
            phase = Phase::failed;
            finishRequested = true;
            sampleIndex->read (sampleIndex->getNumReady());
            headerIndex->read (headerIndex->getNumReady());
            return;
        }

        // Tempo changes while recording.
        const auto& t = header.timing;
        // Only tempo and signature are compared; the time differs from block to block and would
        // make each one a change.
        if (t.tempo != lastTempo.tempo || t.numerator != lastTempo.numerator || t.denominator != lastTempo.denominator)
        {
            TempoRecord change = t;
            change.placeholder = false;
            const juce::ScopedLock sl (resultLock);
            tempoChanges.push_back (change);
        }
        lastTempo = t;

        // The silence goes in before the block's samples, which keeps them at their place in the
        // host's time.
        if (header.gap > 0)
            writeGap (header.gap);

        const auto scope = sampleIndex->read (header.count);
        int dropped = header.drop;
        auto write = [this, &dropped] (int start, int size)
        {
            // The drop is used up across both parts: with 212 to drop and parts of 100 and 412,
            // the first is skipped whole, then 112 of the second, and 300 are written.
            const int skip = std::min (dropped, size);
            dropped -= skip;
            start += skip;
            size -= skip;
            if (size <= 0)
                return;
            const float* pointers[8] = {};
            const int n = std::min (channels, 8);
            for (int c = 0; c < n; ++c)
                pointers[c] = sampleFifo.getReadPointer (c, start);
            if (writer != nullptr)
                writer->writeFromFloatArrays (pointers, n, size);
            meter (pointers, n, size);
        };
        if (scope.blockSize1 > 0)
            write (scope.startIndex1, scope.blockSize1);
        if (scope.blockSize2 > 0)
            write (scope.startIndex2, scope.blockSize2);
        recordedSamples.store (samplesCounted, std::memory_order_relaxed);
    }
}

bool TransferRecorder::startFile (const BlockHeader& header)
{
    const auto base = juce::Time::getCurrentTime().formatted ("%Y-%m-%d--%H-%M-%S");
    const auto file = claimTransferFile (folder, base);

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
    {
        report ("Recording Failed", "Harlune could not create the transfer file\n" + file.getFullPathName());
        return false;
    }

    juce::WavAudioFormat wav;
    // On success the writer takes over the stream; on failure the stream is still ours.
    writer.reset (wav.createWriterFor (stream.get(), header.sampleRate,
                                       juce::AudioChannelSet::canonicalChannelSet (channels), 32, {}, 0));
    if (writer == nullptr)
    {
        // Closes the file first, since some systems do not delete an open one.
        stream.reset();
        file.deleteFile();
        report ("Recording Failed", "Harlune could not write the transfer file\n" + file.getFullPathName());
        return false;
    }
    stream.release();   // the writer owns it now

    levelHop = header.sampleRate > 60000.0 ? 512 : 256;
    const double ratio = header.editorRate > 0.0 ? header.sampleRate / header.editorRate : 1.0;
    samplesCounted = 0;
    hopPeak = 0.0f;
    peakWindow.clear();
    // The take's opening tempo is its first record: a merged time map starts from it.
    lastTempo = TempoRecord {};
    lastTempo.tempo = 0.0;

    const juce::ScopedLock sl (resultLock);
    // The step is in file samples: 96000 with an editor rate of 48000 gives 512 * 2 = 1024, and
    // 48000 with 44100 gives 279. The minimum of 1 keeps the division in writeGap() and the
    // remainder in meter() valid.
    levelStep = std::max (1, (int) std::lround (levelHop * ratio));
    // Published only now, so a file that could not be made is never returned by getTransferFile().
    transferFile = file;
    recordingSampleRate = header.sampleRate;
    return true;
}

void TransferRecorder::writeGap (int gap)
{
    writeBuffer.clear();
    for (int done = 0; done < gap;)
    {
        // A gap of 20000 is written as 8192, 8192 and 3616 samples.
        const int n = std::min (gap - done, writeBuffer.getNumSamples());
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (writeBuffer, 0, n);
        done += n;
    }
    const juce::ScopedLock sl (resultLock);
    // One zero per whole step: a gap of 1000 with a step of 256 adds 3. The remainder still counts
    // in samplesCounted, so later peaks keep to the same grid.
    levelCurve.insert (levelCurve.end(), (size_t) (gap / levelStep), 0.0f);
    samplesCounted += gap;
}

void TransferRecorder::meter (const float* const* data, int numChannels, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // With more than one channel, the level is that of the mean of the first two, so opposite
        // signals cancel.
        const float v = numChannels == 1 ? std::abs (data[0][i]) : std::abs ((data[0][i] + data[1][i]) * 0.5f);
        hopPeak = std::max (hopPeak, v);
        // Sample 0 closes no step. With a step of 256 the first peak covers samples 0 to 256, the
        // next 257 to 512.
        if (samplesCounted != 0 && samplesCounted % levelStep == 0)
        {
            const juce::ScopedLock sl (resultLock);
            // The first peak opens the curve with four equal values. Averages follow from the
            // tenth peak on, one per step, so ten peaks make five values.
            if (levelCurve.empty())
                levelCurve.insert (levelCurve.begin(), 4, hopPeak);
            peakWindow.push_back (hopPeak);
            if ((int) peakWindow.size() == peakWindowLength)
            {
                float sum = 0.0f;
                for (auto peak : peakWindow)
                    sum += peak;
                levelCurve.push_back (sum * 0.1f);
                // Dropping only the oldest peak makes the average slide by one step.
                peakWindow.erase (peakWindow.begin());
            }
            hopPeak = 0.0f;
        }
        ++samplesCounted;
    }
}

void TransferRecorder::endFile()
{
    writer.reset();   // flushes and closes the file
}

void TransferRecorder::report (const juce::String& title, const juce::String& text)
{
    // Only the writer thread comes here, and arm() resets the flag before that thread starts.
    if (reported)
        return;
    reported = true;
    juce::MessageManager::callAsync ([self = juce::WeakReference<TransferRecorder> (this), title, text]
    {
        // The recorder may have been destroyed before the message arrives; the weak reference is
        // then null.
        if (self != nullptr && self->onProblem != nullptr)
            self->onProblem (title, text);
    });
}

void TransferRecorder::postFinished()
{
    // The message may come before this thread has left run(): finish() waits for it. A message
    // of an earlier arming (its take finished otherwise, and the recorder armed again) does nothing.
    juce::MessageManager::callAsync ([self = juce::WeakReference<TransferRecorder> (this), arming = arming]
    {
        // A null sampleIndex means that finish() has already run for this take.
        if (self != nullptr && self->arming == arming && self->sampleIndex != nullptr)
            self->finish();
    });
}

} // namespace harlune
