/*
 * Renders a clip, optionally with the background, into an export file on a thread of its own,
 * while a timer copies the progress for display and reports a failure. The calls go prepare,
 * start, then on the thread runExport, which pulls blocks, writes each one and finally commits the
 * file or drops it. Rendering advances hop by hop into the session's scratch buffer, and
 * getNextAudioBlock empties that buffer before asking for another hop, so the hop and block sizes
 * are independent. The progress is atomic and the failure text has a lock, since both cross
 * between threads.
 */
#include "dsp/ExportTask.h"

#include "dsp/EditorRenderState.h"
#include "dsp/RenderScheduling.h"
#include "dsp/SegmentRendering.h"
#include "dsp/TrackPlayer.h"
#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "model/Clip.h"
#include "model/TrackAnalysis.h"

#include <algorithm>
#include <numeric>

namespace harlune
{

/** The rendering state of one export, from the first block to the last. */
struct ExportTask::Session
{
    std::unique_ptr<TrackPlayer> player;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    // Members are destroyed in reverse order, so the transport goes before the reader source it
    // plays from.
    std::unique_ptr<juce::AudioTransportSource> transport;
    BackgroundMix background;
    juce::AudioBuffer<float> scratch { 2, 32768 };
    int pendingStart = 0;     // converted samples in scratch not yet delivered: [pendingStart, pendingEnd)
    int pendingEnd = 0;
    int delivered = 0;        // samples of the export handed out so far
    bool offsetApplied = false;
    int emptyChunks = 0;
};

// Turns the track's length into samples at the writer's rate. Frame lengths adding up to 96000
// with a clip rate of 1.5 give 144000 track samples; from 48000 to 44100 Hz that makes 132300.
ExportRange computeExportRange (const TrackAnalysis& analysis, const Clip& clip, double trackRate, double writerRate,
                                juce::int64 backgroundLength, double backgroundRate, const CycleRange& cycle, bool cycleOnly)
{
    ExportRange range;
    const double total = (double) std::accumulate (analysis.frameLengths.begin(), analysis.frameLengths.end(), (juce::int64) 0);
    const double trackLength = (double) roundHalfAwayFromZero64 (total * clip.rate);
    range.length = (int32_t) roundHalfAwayFromZero64 (trackLength * writerRate / trackRate);
    // A background can only lengthen the export: 200000 samples at 44100 Hz would replace the
    // 132300 above.
    if (backgroundLength > 0 && backgroundRate > 0.0)
        range.length = std::max (range.length,
                                 (int32_t) roundHalfAwayFromZero64 ((double) backgroundLength * writerRate / backgroundRate));
    // Cycle positions are in seconds and a negative start means there is no cycle. A cycle from 1
    // to 2 seconds at 44100 Hz starts at 44100 and is 44100 long; an end before the start gives
    // length zero. Starting at zero needs no fade-in, because nothing is cut off there.
    if (cycleOnly && cycle.start >= 0.0f)
    {
        range.start = roundHalfAwayFromZero ((double) cycle.start * writerRate);
        range.length = std::max (0, std::min (range.length, roundHalfAwayFromZero ((double) cycle.end * writerRate) - range.start));
        range.fadeIn = cycle.start > 0.0f;
        range.fadeOut = true;
    }
    return range;
}

ExportTask::ExportTask (ExportEditor& editorToUse)
    : juce::Thread ("Export Thread"), editor (editorToUse)
{
    fadeWindow = makeHannWindow (2 * fadeLength, false);   // rising half, then falling half
}

ExportTask::~ExportTask()
{
    // The timer stops first so that no callback meets a half-destroyed object, and the wait has no
    // time limit because the thread uses the members until it returns.
    stopTimer();
    // Cut short: the file is not committed, so an existing file of its name stays as it was.
    signalThreadShouldExit();
    stopThread (-1);
    if (progressView != nullptr && progressView->isShowingModal())
        progressView->close();
}

void ExportTask::prepare (ExportJob newJob)
{
    // The thread reads the job without a lock, so the job may be replaced only while no export
    // runs.
    jassert (! isThreadRunning());
    job = std::move (newJob);
    progress = 0.0;
    shownProgress = 0.0;
    setFailure ({});
}

void ExportTask::start()
{
    if (progressView == nullptr)
        progressView = editor.createExportProgressView (shownProgress);
    if (progressView != nullptr && ! progressView->isShowingModal())
        progressView->show();
    failureReported = false;
    startThread (juce::Thread::Priority::normal);   // the middle priority (5 of the old scale)
    startTimer (100);
}

void ExportTask::cancel()
{
    if (! isThreadRunning())
        return;
    signalThreadShouldExit();
    stopThread (-1);
    // Called directly once the thread has ended, so the dialog closes and the timer stops without
    // waiting for the next tick.
    timerCallback();
}

juce::String ExportTask::getFailure() const
{
    const juce::ScopedLock sl (failureLock);
    return failure;
}

void ExportTask::setFailure (const juce::String& reason)
{
    const juce::ScopedLock sl (failureLock);
    failure = reason;
}

void ExportTask::run()
{
    runExport();
}

bool ExportTask::runExport()
{
    bool written = false;
    if (job.file != nullptr)
    {
        auto& writer = job.file->getWriter();
        juce::AudioBuffer<float> block ((int) writer.getNumChannels(), blockLength);
        beginRendering();
        bool ok = true;
        bool sourceFailed = false;
        for (int done = 0; done < job.length && ok && ! threadShouldExit();)
        {
            const int n = std::min (blockLength, job.length - done);
            getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));
            // A source that stops delivering (the file shrank, its folder went away) would
            // otherwise be written on as silence.
            sourceFailed = sourceReadFailed();
            // The source is checked before writing, so a block from a failed source is not passed
            // to the file.
            ok = ! sourceFailed && job.file->write (block, n);
            done += n;
        }
        endRendering();

        juce::String reason;
        // Commit sits in the last branch, so a stop requested even after the final block still
        // drops the file.
        if (threadShouldExit())
            reason = "The export was cut short. An existing file of that name was kept.";
        else if (sourceFailed)
            reason = "The source audio file could not be read to its end. An existing file of that name was kept.";
        else if (job.file->commit (reason))
            written = true;
        if (! written)
            setFailure (reason);
        job.file.reset();   // an uncommitted file removes its temporary file here
    }
    // An emptied job has no file, so a further run without prepare returns false at once.
    job = {};
    return written;
}

bool ExportTask::sourceReadFailed() const
{
    return session != nullptr && session->player != nullptr && session->player->sourceReader.hasReadFailed();
}

void ExportTask::beginRendering()
{
    session = std::make_unique<Session>();
    auto& s = *session;
    s.scratch.clear();
    // Without a player the session still exists, and getNextAudioBlock then delivers silence for
    // the whole length.
    if (job.player == nullptr || job.clip == nullptr || ! job.player->sourceReader.hasSource() || job.file == nullptr)
        return;

    auto& source = *job.player;
    const double writerRate = job.file->getWriter().getSampleRate();
    // The export renders through a player of its own, so the positions it advances are not those
    // of the job's player.
    s.player = std::make_unique<TrackPlayer> (source.frameSize, source.hopSize, source.sourceReader.getSourceReader(),
                                              false, source.sampleRate);
    auto& p = *s.player;
    p.sourceId = source.sourceId;
    p.clipStart = source.clipStart;
    p.clipEnd = source.clipEnd;
    p.sourceOffset = source.sourceOffset;
    p.leadIn = source.leadIn;
    p.engineSlot = 0;
    // The converter is set up only when the rates differ; renderChunk repeats this comparison to
    // decide whether to pull from it.
    if (p.sampleRate != writerRate)
        p.setOutputRate (writerRate);
    setTrackPlayPosition (p, *job.clip, job.start, false, false, writerRate);

    auto* backgroundReader = job.includeBackground ? editor.getBackgroundReader() : nullptr;
    if (backgroundReader != nullptr)
    {
        // Passing false leaves the reader with its owner; the source does not delete it.
        s.readerSource = std::make_unique<juce::AudioFormatReaderSource> (backgroundReader, false);
        s.transport = std::make_unique<juce::AudioTransportSource>();
        // With no read-ahead and no helper thread, the background is read on the thread that
        // renders. The reader's rate is given so that the transport can convert to the track's
        // rate.
        s.transport->setSource (s.readerSource.get(), 0, nullptr, backgroundReader->sampleRate,
                                (int) backgroundReader->numChannels);
        s.transport->prepareToPlay (p.hopSize, p.sampleRate);
        // Rendered blocks start at the hop boundary before the start, whose offset is dropped
        // after the background is mixed in: the background starts there too, to stay in line.
        p.backgroundPosition = std::max (0, p.backgroundPosition - p.hopOffset);
        s.transport->setNextReadPosition (p.backgroundPosition);
        s.transport->start();
        s.background = editor.getRenderEditor().getBackgroundTrack();
        // The editor's mix settings are kept, but the samples come from the export's own
        // transport.
        s.background.source = s.transport.get();
        s.background.numChannels = (int) backgroundReader->numChannels;
    }
}

void ExportTask::endRendering()
{
    if (session == nullptr)
        return;
    if (session->transport != nullptr)
    {
        session->transport->stop();
        // Detaches the reader source before the session that owns it is freed.
        session->transport->setSource (nullptr);
        session->transport->releaseResources();
    }
    session.reset();
}

// Renders one hop, mixes the background into it and leaves the result in scratch at the writer's
// rate. It overwrites the pending range, so it may be called only when that range is used up.
// False means rendering should be given up.
bool ExportTask::renderChunk()
{
    auto& s = *session;
    auto& p = *s.player;
    auto& renderEditor = editor.getRenderEditor();
    auto& block = p.renderBuffer;

    int c = p.hopSize;
    renderTrackBlock (renderEditor, p, job.trackId, false, block, c);
    if (s.transport != nullptr)
        mixTrackBlock (renderEditor, p, block, s.background, c);

    // The offset into the first hop is dropped once, from the first block, however many blocks
    // the rate converter takes before it delivers anything.
    int a = 0;
    if (! s.offsetApplied)
    {
        // With a hop of 256 and an offset of 100, the first call keeps samples 100 to 255 and
        // advances the render position by 156; later calls keep all 256.
        a = std::min (p.hopOffset, c);
        p.hopOffset = 0;
        s.offsetApplied = true;
    }
    c -= a;
    p.renderPosition += c;

    int w = c;
    // Only the converter can return a count other than c, including zero while it is still
    // filling. At equal rates the kept part of the hop is copied, or zeros are written when the
    // block is marked clear.
    if (p.sampleRate != job.file->getWriter().getSampleRate())
        w = p.ringBuffer.pull (block, s.scratch, a, c);
    else if (block.hasBeenCleared())
        s.scratch.clear (0, c);
    else
        for (int ch = 0; ch < 2; ++ch)
            s.scratch.copyFrom (ch, 0, block, ch, a, c);
    p.outputPosition += w;
    s.pendingStart = 0;
    s.pendingEnd = w;
    // Counts empty results in a row; a single delivered sample starts the count again.
    s.emptyChunks = w > 0 ? 0 : s.emptyChunks + 1;
    // A renderer that gives nothing for this long will not give anything more.
    return s.emptyChunks < 4096;
}

void ExportTask::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    if (session == nullptr)
        beginRendering();
    auto& s = *session;
    // Limits the request to what the export still lacks. For a length of 1000 and blocks of 512,
    // the second call wants 488 and the remaining 24 samples are cleared below.
    const int wanted = std::max (0, std::min (info.numSamples, job.length - s.delivered));
    int filled = 0;
    if (s.player != nullptr)
    {
        while (filled < wanted && ! threadShouldExit())
        {
            if (s.pendingStart == s.pendingEnd)
            {
                if (! renderChunk())
                    break;
                // Loops back to test the range again, since a successful chunk may have delivered
                // nothing.
                continue;
            }
            const int k = std::min (wanted - filled, s.pendingEnd - s.pendingStart);
            const int channels = std::min (2, out.getNumChannels());
            for (int ch = 0; ch < channels; ++ch)
                out.copyFrom (ch, info.startSample + filled, s.scratch, ch, s.pendingStart, k);
            s.pendingStart += k;
            filled += k;
            progress = std::min (1.0, (double) (s.delivered + filled) / (double) std::max (1, job.length));
        }
    }
    if (filled < info.numSamples)
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.clear (ch, info.startSample + filled, info.numSamples - filled);
    // Must run before delivered advances, because the fades are placed by position in the whole
    // export, not in the block.
    applyFades (out, info.startSample, std::min (info.numSamples, std::max (0, job.length - s.delivered)), s.delivered);
    // Adds what was wanted rather than what was filled, so silence put in for missing audio also
    // counts and the position stays in step with the file.
    s.delivered += wanted;
    if (s.delivered >= job.length)
        progress = 1.0;
}

// Exports no longer than one fade are left unfaded. At a length of three fades, the fade-out
// begins at two fade lengths, where the window index is fadeLength, and the last sample uses the
// window's last entry. Below two fade lengths both ramps overlap and multiply.
void ExportTask::applyFades (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int firstIndex) const
{
    if (job.length <= fadeLength || numSamples <= 0 || buffer.hasBeenCleared())
        return;
    const int fadeOutStart = job.length - fadeLength;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch, startSample);
        for (int i = 0; i < numSamples; ++i)
        {
            const int k = firstIndex + i;
            if (job.fadeIn && k < fadeLength)
                d[i] *= fadeWindow[(size_t) k];
            if (job.fadeOut && k >= fadeOutStart)
                d[i] *= fadeWindow[(size_t) (fadeLength + k - fadeOutStart)];
        }
    }
}

void ExportTask::timerCallback()
{
    // The thread writes only the atomic; this copy is refreshed here, on the timer's side, for the
    // display.
    shownProgress = progress.load();
    const bool modal = progressView != nullptr && progressView->isShowingModal();
    // Continues only while the thread runs and the dialog is open; the end of either one finishes
    // the display.
    if (isThreadRunning() && modal)
        return;
    stopTimer();
    if (modal)
        progressView->close();
    if (! failureReported)
    {
        // Set before the message is shown, so a further call of this callback does not show it
        // again.
        failureReported = true;
        const auto reason = getFailure();
        if (reason.isNotEmpty())
            editor.showInformation ("Audio Export Failed", reason);
    }
}

} // namespace harlune
