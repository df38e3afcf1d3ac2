/*
 * Renders a repeating range of edited frames on its own thread, hop by hop, into a FIFO. start
 * claims the shared engines, sets up the converter and launches the thread; run repeats
 * renderPass, which waits while the FIFO is full enough and otherwise calls renderHop. stop
 * requests a faded last hop, joins the thread and only then drops the pointers and the claim.
 * Locks nest in the order documentLock, renderMutex, fifoLock.
 */
#include "dsp/PreviewRendering.h"

#include "dsp/HarmonicRange.h"
#include "dsp/PreviewEngines.h"
#include "dsp/RenderJobs.h"
#include "dsp/SegmentFrame.h"
#include "dsp/SpectralEngine.h"
#include "dsp/TrackPlayer.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/PreviewFifo.h"
#include "foundation/Rounding.h"
#include "model/Clip.h"
#include "model/TrackAnalysis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace harlune
{
namespace
{

// Indices beyond either end take the nearest value, so curves shorter than the track hold their
// last one.
template <typename T>
T valueAt (const std::vector<T>& curve, int index, T fallback)
{
    if (curve.empty())
        return fallback;
    return curve[(size_t) juce::jlimit (0, (int) curve.size() - 1, index)];
}

float meanOf (const std::vector<float>& curve, int index)
{
    return threeFrameMean (curve.data(), (int) curve.size(), index);
}

/** Multiplies n samples of a channel by g: 1 leaves it, 0 clears it. */
void applyChannelGain (juce::AudioBuffer<float>& buffer, int channel, int n, float g)
{
    if (g == 1.0f || n <= 0)
        return;
    if (g == 0.0f)
        buffer.clear (channel, 0, n);
    else
        buffer.applyGain (channel, 0, n, g);
}

} // namespace

PreviewRendering::PreviewRendering (PreviewFifo& fifoToUse, juce::CriticalSection& fifoLockToUse,
                                    juce::WaitableEvent& blockWrittenEvent, juce::CriticalSection& documentLockToUse,
                                    PreviewEngines* engines)
    : juce::Thread ({}),
      fifo (fifoToUse),
      fifoLock (fifoLockToUse),
      blockWritten (blockWrittenEvent),
      documentLock (documentLockToUse),
      sharedEngines (engines)
{
    engineOutput.clear();
    block.clear();
    converted.clear();
}

PreviewRendering::~PreviewRendering()
{
    // The request makes renderPass end the loop. The join has no timeout and the last hop takes
    // documentLock, so the caller must not hold that lock here or in stop(). The engines may be
    // released only afterwards, as another preview can claim them at once.
    finalBlockRequested = true;
    stopThread (-1);
    releaseEngines();
}

// engineA marks ownership: a second call, as when the destructor follows stop(), does not release
// a claim that another preview has made since.
void PreviewRendering::releaseEngines()
{
    if (engineA != nullptr && sharedEngines != nullptr)
        sharedEngines->release();
    engineA = engineB = nullptr;
}

// tryClaim is tested last, so a null argument returns false without leaving the busy flag set.
bool PreviewRendering::start (TrackPlayer* player, const Clip* clipToUse, const TrackAnalysis* analysisToUse, int first,
                              int last, float levelToUse, float pitch, float formant, float panToUse, double rate)
{
    // 1. The shared engines, if nobody holds them.
    if (sharedEngines == nullptr || player == nullptr || clipToUse == nullptr || analysisToUse == nullptr
        || ! sharedEngines->tryClaim())
        return false;
    stopThread (-1);   // a preview whose thread ended by itself
    engineA = &sharedEngines->first();
    engineB = &sharedEngines->second();

    // 2.
    trackPlayer = player;
    clip = clipToUse;
    analysis = analysisToUse;
    stereoSource = analysis->channelsDiffer;
    startFrame = first;
    endFrame = last;
    currentFrame = first;
    framesRendered = 0;
    level = levelToUse;
    pitchOffset = pitch;
    formantOffset = formant;
    pan = panToUse;
    outputRate = rate;

    // 3. The engines' band sizes for the source's spacings.
    {
        const juce::ScopedLock sl (renderMutex);
        const auto range = harmonicRangeOf (*analysis);
        for (auto* e : { engineA, engineB })
        {
            e->setHarmonicFftSizes (range.low, range.high);
            e->reset();
        }
    }

    // 4.
    const int n = analysis->hopSize;
    // renderHop takes the front pair and appends a new one, so lengths take effect five hops after
    // they are queued; the first five hops use the source hop.
    lengthQueue.assign (5, { n, n });

    // 5. The converter from the track's render rate to the output rate.
    if (trackPlayer->sampleRate != outputRate)
    {
        const auto r = (float) (trackPlayer->sampleRate / outputRate);
        // Both paths discard the previous preview's samples, but only a changed rate needs a new
        // kernel. A track at 44100 played at 48000 gives 0.91875.
        if (r != rateConverter.rate)
            rateConverter.setRate (r);
        else
            rateConverter.reset();
    }
    // Channel 0 feeds the lone engine when the channels do not differ; channels 1 and 2 feed the
    // pair.
    input.setSize (trackPlayer->secondReader.getNumChannels() >= 2 ? 3 : 1, std::max (1, analysis->fftSize), false, false, true);

    // 6.
    {
        const juce::ScopedLock sl (fifoLock);
        fifo.reset();
    }

    // 7.
    previewReady = false;
    // Must be lowered before the thread starts: still set from an earlier stop(), it would end the
    // loop after one hop.
    finalBlockRequested = false;
    startThread (juce::Thread::Priority::normal);   // the middle priority (5 of the old scale)
    return true;
}

void PreviewRendering::stop()
{
    finalBlockRequested = true;
    stopThread (-1);
    // Taken only after the join, because the last hop needs this mutex too.
    const juce::ScopedLock sl (renderMutex);
    trackPlayer = nullptr;
    clip = nullptr;
    analysis = nullptr;
    releaseEngines();
}

void PreviewRendering::setFrameRange (int first, int last)
{
    const juce::ScopedLock sl (renderMutex);
    startFrame = first;
    endFrame = last;
    // A position inside the new range is kept: at frame 15, the range 12 to 18 plays on, while 16
    // to 20 jumps to 16.
    if (currentFrame < first || currentFrame > last)
        currentFrame = first;
}

void PreviewRendering::run()
{
    while (renderPass())
    {
    }
}

bool PreviewRendering::renderPass()
{
    // 1. Far enough ahead: wait.
    int fill = 0;
    {
        const juce::ScopedLock sl (fifoLock);
        fill = fifo.fill;
    }
    // A pass that sees the request renders one more hop even if the FIFO is full enough, so that
    // the sound can fade out.
    const bool last = finalBlockRequested.load();
    if (fill >= readyFill && ! last)
    {
        previewReady = true;
        idleWait.wait (3);
        return true;
    }
    // Without engines or a player there is nothing to render, and returning false ends the thread.
    if (engineA == nullptr || trackPlayer == nullptr)
    {
        previewReady = true;
        idleWait.wait (3);
        return false;
    }
    renderHop();
    if (last)
    {
        previewReady = true;
        return false;
    }
    return true;
}

float PreviewRendering::gainAt (int frame) const
{
    const float gain = valueAt (analysis->muteGain, frame, 1.0f);
    const float edited = valueAt (analysis->amplitude, frame, 0.0f);
    const float source = valueAt (analysis->analysedAmplitude, frame, 0.0f);
    // The offset avoids division by zero and makes silence over silence a gain of 1. An edited 0.5
    // over a source of 0 would give 5001 and is capped at 20.
    return std::min (20.0f, gain * (edited + 0.0001f) / (source + 0.0001f));
}

void PreviewRendering::renderHop()
{
    // Both locks are held for the whole hop, so setFrameRange waits for its end.
    const juce::ScopedLock document (documentLock);
    const juce::ScopedLock sl (renderMutex);
    const bool fadeOut = finalBlockRequested.load();

    // 2.
    const int lastFrame = std::max (0, analysis->getFrameCount() - 1);
    currentFrame = juce::jlimit (0, lastFrame, currentFrame);
    // The last frame has no successor and uses itself, which makes its gain constant.
    const int f = currentFrame, g = std::min (f + 1, lastFrame);
    const int hop = analysis->hopSize;

    // 3.-4. The source block with the frame's gain.
    trackPlayer->secondReader.readBlock (input, f * hop);
    if (! input.hasBeenCleared())
    {
        // The gain moves linearly towards the next frame's value, avoiding a step inside the
        // block.
        const float gf = gainAt (f), gg = gainAt (g);
        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            if (gf == gg)
                applyChannelGain (input, c, input.getNumSamples(), gf);
            else
                input.applyGainRamp (c, 0, input.getNumSamples(), gf, gg);   // gf + i (gg - gf) / n
        }
    }

    // 5.
    const float* firstInput = input.getReadPointer (stereoSource && input.getNumChannels() == 3 ? 1 : 0);
    // Only the second channel's job reads this, so it does not matter for a source whose channels
    // are alike.
    const float* secondInput = input.getReadPointer (input.getNumChannels() == 3 ? 2 : 0);

    // 6. Frame parameters.
    const float spacing = valueAt (analysis->rawPitch, f, 0.0f);
    const float meanSpacing = meanOf (analysis->rawPitch, f);
    // The edit in semitones, edited minus analysed pitch; with no edit and a pitchOffset of 12 the
    // ratio below is 2.
    const float s = meanOf (analysis->pitch, f) - meanOf (analysis->analysedPitch, f);
    const float m = meanOf (analysis->formantShift, f);
    const float pitch = std::pow (2.0f, (s + pitchOffset) / 12.0f);
    const float formantRatio = std::pow (2.0f, (m - formantOffset) / 12.0f);
    const bool lockAllPhases = valueAt (analysis->voiced, f, false);
    const bool doubleLength = analysis->highRate;
    const double renderRate = analysis->highRate ? 88200.0 : 44100.0;
    // Converts between the analysis rate and the render rate: 48000 / 44100 and 96000 / 88200 both
    // give about 1.088.
    const auto spacingScale = (float) (analysis->sampleRate / renderRate);

    // 7. Lengths.
    const int desired = std::max (1, roundHalfAwayFromZero ((double) valueAt (analysis->frameLengths, f, hop) * clip->rate));
    // The engine works in powers of two from the hop up to 1024: with a hop of 256, a desired 300
    // becomes 512 and 1500 is limited to 1024. Step 11 resamples to the desired length.
    const int engineLength = std::max (hop, std::min (1024, (int) juce::nextPowerOfTwo (desired)));
    const float frequencyFactor = (float) desired / (float) hop;
    // These are copies, so they stay valid after pop_front below.
    const auto [engineLength0, desired0] = lengthQueue.front();

    // 8.-10. The engines; the second channel on the pool.
    int alignment = 0;
    // Has to run first: the returned trajectory goes to both channels' synthesis.
    const float* trajectory = engineA->analyseInputFrame (firstInput, engineLength, framesRendered == 0, doubleLength,
                                                          &alignment, spacing, pitch, frequencyFactor);
    // Called for its side effect: the buffer is marked as not clear before two threads write to
    // it.
    engineOutput.getWritePointer (0);
    engineOutput.getWritePointer (1);
    if (stereoSource)
    {
        // The job borrows this hop's input, output and trajectory, which must stay untouched until
        // secondChannelDone is signalled.
        auto* job = new SecondChannelThreadJob();
        job->engine = engineB;
        job->spacing = spacing;
        job->meanSpacing = meanSpacing;
        job->pitchRatio = pitch;
        job->formantRatio = formantRatio;
        job->frequencyFactor = frequencyFactor;
        job->outputLength = engineLength;
        job->outputCount = engineLength0;
        job->formantSet = analysis->highMeanPitch;
        job->lockAllPhases = lockAllPhases;
        job->doubleLength = doubleLength;
        job->spacingScale = spacingScale;
        job->phaseTrajectory = trajectory;
        job->input = secondInput;
        job->done = &secondChannelDone;
        job->output = &engineOutput;
        GlobalThreadPool::addJob (job, true, false);
    }
    engineA->analyseBands (firstInput, doubleLength, spacing);
    engineA->synthesizeFrame (engineOutput.getWritePointer (0), engineLength, analysis->highMeanPitch, lockAllPhases,
                              engineLength0, meanSpacing * pitch, pitch, formantRatio, frequencyFactor, spacingScale, 0.0f,
                              trajectory);
    // Step 11 reads the second channel, so the wait has no timeout.
    if (stereoSource)
        secondChannelDone.wait (-1);

    // 11. The hop that comes out now, at its final length.
    const int channels = stereoSource ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        const float* in = engineOutput.getReadPointer (c);
        float* out = block.getWritePointer (c);
        if (engineLength0 == desired0)
            juce::FloatVectorOperations::copy (out, in, desired0);
        else
            for (int j = 0; j < desired0; ++j)
            {
                // For 512 to 300 samples, j = 1 reads at 1.707, between in[1] and in[2]. When
                // stretching, the last positions have no right neighbour and hold the final
                // sample.
                const double x = (double) j * engineLength0 / desired0;
                const int i = (int) x;
                out[j] = i + 1 < engineLength0 ? in[i] + (float) (x - i) * (in[i + 1] - in[i]) : in[i];
            }
    }
    // Later steps treat the block as two channels, and pan needs a separate copy for each side.
    if (! stereoSource)
        block.copyFrom (1, 0, block, 0, 0, desired0);

    // 12. The first audible hop fades in, the last one out.
    for (int c = 0; c < 2; ++c)
    {
        // framesRendered counts from start() and not from the start of the range, so a repeat does
        // not fade in again.
        if (framesRendered == 7)
            block.applyGainRamp (c, 0, desired0, 0.0f, 1.0f);   // j / n
        if (fadeOut)
            block.applyGainRamp (c, 0, desired0, 1.0f, 0.0f);   // 1 - j / n
    }

    // 13. Level and pan.
    applyChannelGain (block, 0, desired0, level * std::min (1.0f, 1.0f - pan));
    // Pan only lowers the opposite side: 0.5 gives factors of 0.5 on the left and 1 on the right,
    // and the centre leaves both at level.
    applyChannelGain (block, 1, desired0, level * std::min (1.0f, 1.0f + pan));

    // 14.
    lengthQueue.pop_front();
    lengthQueue.emplace_back (engineLength, desired);

    // 15.-16. Into the FIFO at the frame's place on the timeline.
    const int p = roundHalfAwayFromZero ((double) clip->timeAtFrame (f) * outputRate);
    if (trackPlayer->sampleRate != outputRate)
    {
        // The converter can return 0 while it gathers input, so the number written may differ from
        // desired0 in either direction.
        const int w = rateConverter.pull (block, converted, 0, desired0);
        const juce::ScopedLock fl (fifoLock);
        // The count is limited to the free space, so samples that do not fit are dropped.
        fifo.write (converted, 0, std::min (w, fifo.capacity - fifo.fill), p);
    }
    else
    {
        const juce::ScopedLock fl (fifoLock);
        fifo.write (block, 0, std::min (desired0, fifo.capacity - fifo.fill), p);
    }
    blockWritten.signal();

    // 17. The range repeats.
    ++currentFrame;
    ++framesRendered;
    // Tests the frame just rendered, so endFrame is included: 10 to 20 plays 11 frames before
    // returning to 10.
    if (f >= endFrame)
        currentFrame = startFrame;
}

} // namespace harlune
