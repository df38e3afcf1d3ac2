#include "analysis/PitchTrackPipeline.h"

#include "analysis/AnalysisParameters.h"
#include "analysis/NoteSegmentation.h"
#include "analysis/OverlapAddFftProcessor.h"
#include "analysis/PitchCurveBuilder.h"
#include "analysis/PitchFrameAnalyser.h"
#include "analysis/PitchTrackChooser.h"
#include "analysis/ResampledSourceReader.h"
#include "analysis/SpectralChangeAnalyser.h"
#include "foundation/Rounding.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <set>

namespace harlune
{
namespace
{
    struct Stopped {};

    struct ReadFailed
    {
        const char* why;
    };

    // Whether no sample is infinite or NaN (exponent bits all set), tested without an early
    // exit so that the loop runs as vector code.
    bool allFinite (const float* x, int n) noexcept
    {
        constexpr std::uint32_t exponent = 0x7f800000u;
        std::uint32_t found = 0;
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            found |= (std::uint32_t) ((bits & exponent) == exponent);
        }
        return found == 0;
    }

    // The zero-phase low-pass copies of the signal, frame by frame: at 600 Hz, and at 1200 Hz
    // for the high range of lags. A reader of their own feeds the overlap-add filter (one
    // output per copy) one window ahead of the frame, and each frame is assembled from the
    // filter's finished hops.
    class LowPassFrames
    {
    public:
        LowPassFrames (const AnalysisParameters& p, juce::AudioFormatReader& source)
            : n (p.frameSize), hop (p.hopSize), overlap (p.frameSize / p.hopSize),
              reader (n, hop, &source, false, (double) p.analysisRate),
              filter ({ 1200.0f / (float) p.analysisRate, 2400.0f / (float) p.analysisRate }, 160, n, hop),
              window (1, n), frame ((size_t) n), wideFrame ((size_t) n)
        {
        }

        // Feeds the first N / hop windows (positions 0, hop, 2 hop, ...) after clearing the
        // filter's output.
        void prime()
        {
            filter.clear();
            for (int i = 0; i < overlap; ++i)
                feed (i * hop);
        }

        // Assembles both low-passed copies of raw frame k, which lowPassed() and
        // wideLowPassed() then give.
        void advanceTo (int k)
        {
            feed (n + k * hop);
            filter.copyFinishedFrame (frame.data(), 0);
            filter.copyFinishedFrame (wideFrame.data(), 1);
            if (! allFinite (frame.data(), n) || ! allFinite (wideFrame.data(), n))
                throw ReadFailed { "the audio holds samples that are not finite numbers" };
        }

        const float* lowPassed() const noexcept { return frame.data(); }        // at 600 Hz
        const float* wideLowPassed() const noexcept { return wideFrame.data(); } // at 1200 Hz

    private:
        void feed (int position)
        {
            if (! reader.readBlock (window, position))
                throw ReadFailed { "the audio source could not be read" };
            filter.process (window.getReadPointer (0));
        }

        const int n, hop, overlap;
        ResampledSourceReader reader;
        OverlapAddFftProcessor filter;
        juce::AudioBuffer<float> window;
        std::vector<float> frame, wideFrame;
    };

    // The raw frames, from the second reader: the mono mix, and for a two-channel source left
    // and right too.
    class RawFrames
    {
    public:
        RawFrames (const AnalysisParameters& p, juce::AudioFormatReader& source)
            : n (p.frameSize), hop (p.hopSize),
              reader (n, hop, &source, false, (double) p.analysisRate),
              window (source.numChannels == 2 ? 3 : 1, n)
        {
        }

        const float* frameAt (int k)
        {
            if (! reader.readBlock (window, k * hop))
                throw ReadFailed { "the audio source could not be read" };
            if (! allFinite (window.getReadPointer (0), n))
                throw ReadFailed { "the audio holds samples that are not finite numbers" };
            return window.getReadPointer (0);
        }

        bool hasChannels() const { return window.getNumChannels() == 3; }

        // Mean |left - right| over the window just read.
        float channelDifference() const
        {
            const float* l = window.getReadPointer (1);
            const float* r = window.getReadPointer (2);
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += std::abs (l[i] - r[i]);
            return (float) (sum / n);
        }

    private:
        const int n, hop;
        ResampledSourceReader reader;
        juce::AudioBuffer<float> window;
    };

    class Analysis
    {
    public:
        Analysis (juce::AudioFormatReader& source, PitchTrackResult& out, PitchAnalysisControl& c)
            : reader (source), result (out), control (c),
              p (AnalysisParameters::forSourceRate (source.sampleRate))
        {
        }

        void run()
        {
            checkStop();
            clearAnalysisFields (result);
            result.analysisRate = p.analysisRate;
            result.frameSize = p.frameSize;
            result.hopSize = p.hopSize;
            control.setProgress (0.0);

            nSamples = reader.sampleRate > 0
                           ? roundHalfEven64 ((double) reader.lengthInSamples * p.analysisRate / reader.sampleRate)
                           : 0;
            nSamples = std::max<juce::int64> (nSamples, 0);
            result.frameOverhang = p.frameSize - (int32_t) (nSamples % p.hopSize);
            frames = (int) ((nSamples + p.hopSize - 1) / p.hopSize);

            state = PitchAnalysisState::forAnalysisRate (p.analysisRate);
            changes = std::make_unique<SpectralChangeAnalyser> (p);

            // Empty audio (or a reader without a rate) has no frames: no reader is opened and
            // the later stages run on empty curves.
            std::unique_ptr<LowPassFrames> lowPass;
            if (frames > 0)
            {
                lowPass = std::make_unique<LowPassFrames> (p, reader);
                RawFrames raw (p, reader);
                firstPass (*lowPass, raw);
            }
            checkStop();
            changeCurves();
            choosePitchTrack (state, changeFrames);
            if (lowPass != nullptr)
                thirdPass (*lowPass);
            buildResult();
            checkStop();
            segment();
            checkStop();
            control.setProgress (1.0);
            checkStop();
        }

    private:
        void checkStop()
        {
            if (control.shouldStop())
                throw Stopped {};
        }

        double passFraction (int k) const
        {
            const double half = p.frameSize / 2;
            return (half + (double) k * p.hopSize) / ((double) nSamples + half);
        }

        void firstPass (LowPassFrames& lowPass, RawFrames& raw)
        {
            PitchFrameAnalyser analyser (p);
            lowPass.prime();
            bool channelsDiffer = false;

            for (int k = 0; k < frames; ++k)
            {
                checkStop();
                lowPass.advanceTo (k);
                const float* x = raw.frameAt (k);
                analyser.analyseFrame (x, lowPass.lowPassed(), lowPass.wideLowPassed(), state);
                changes->addFrame (x, analyser.unscaledMagnitudes());
                if (! channelsDiffer && raw.hasChannels())
                    channelsDiffer = raw.channelDifference() > 0.01f;
                control.setProgress (0.7 * passFraction (k));
            }
            result.channelsDiffer = channelsDiffer;
        }

        // The band spectra and short-frame levels were taken during the first pass, from the
        // same raw frames (reading and transforming them a second time would give the same
        // values); here they become the change curves.
        void changeCurves()
        {
            const auto similarity = note_segmentation::spectralSimilarity (changes->getBandSpectra());
            spectralChange = note_segmentation::spectralChange (similarity);
            levelChange = note_segmentation::levelChange (changes->getLevels());
            changeFrames = note_segmentation::changeFrames (spectralChange);
            changes.reset();
            control.setProgress (0.8);
        }

        void thirdPass (LowPassFrames& lowPass)
        {
            lowPass.prime();
            const int last = (int) state.chosenPitch.size() - 1;
            const int step = p.hopSize / 4;

            for (int k = 0; k < state.frameCount; ++k)
            {
                checkStop();
                lowPass.advanceTo (k);
                for (int m = 0; m < 4; ++m)
                {
                    const int f = k + (m >= 2 ? 1 : 0);   // round (k + m / 4), halves away from zero
                    if (f > last)
                        break;
                    // A period is measured on the copy on which its lag was found.
                    const float lag = juce::jlimit (1.0f, (float) p.maxLag, state.chosenPitch[(size_t) f]);
                    const float* filtered = roundHalfAwayFromZero (lag) < p.highRangeLagEnd ? lowPass.wideLowPassed()
                                                                                            : lowPass.lowPassed();
                    state.refinedPeriods[(size_t) f].push_back (
                        pitch_curve::refinePeriod (filtered, p.frameSize / 2 + m * step, lag, p.periodSearchRadius));
                }
                control.setProgress (0.8 + 0.2 * passFraction (k));
            }
        }

        void buildResult()
        {
            pitch_curve::trimVoicing (state.voiced, state.chosenPitch, state.voicingScore, p.analysisRate);
            result.pitch = pitch_curve::buildPitchCurve (pitch_curve::meanPeriods (state.refinedPeriods), state.voiced, p.frameSize);
            result.voiced = state.voiced;
            result.silentFrames = state.silentFrames;
            result.sibilantRanges = state.sibilantRanges;
            result.crossingRate = state.frameCrossingRate;
            result.framePeak = state.framePeak;
            result.frameLevel = state.frameLevel;
        }

        void segment()
        {
            const auto segmentation = segmentNotes ({ spectralChange, levelChange, result.pitch, result.voiced,
                                                      result.framePeak, result.frameLevel, result.silentFrames });
            const auto& b = segmentation.boundaries;
            for (size_t j = 0; j + 1 < b.size(); ++j)
                result.notes.push_back ({ b[j], b[j + 1], 0.0f, true, true });
            result.boundaryScore = segmentation.boundaryScore;
        }

        juce::AudioFormatReader& reader;
        PitchTrackResult& result;
        PitchAnalysisControl& control;
        const AnalysisParameters p;
        juce::int64 nSamples = 0;
        int frames = 0;
        PitchAnalysisState state;
        std::unique_ptr<SpectralChangeAnalyser> changes;
        std::vector<float> spectralChange, levelChange;
        std::set<int32_t> changeFrames;
    };
}

void clearAnalysisFields (PitchTrackResult& r)
{
    r.analysisRate = 0.0;
    r.frameSize = r.hopSize = r.frameOverhang = 0;
    r.pitch.clear();
    r.voiced.clear();
    r.silentFrames.clear();
    r.sibilantRanges.clear();
    r.crossingRate.clear();
    r.framePeak.clear();
    r.frameLevel.clear();
    r.notes.clear();
    r.boundaryScore.clear();
    r.channelsDiffer = false;
}

PitchAnalysisStatus runPitchAnalysis (PitchTrackResult& result, PitchAnalysisControl& control, juce::String& why)
{
    auto& analysis = result;
    try
    {
        if (result.reader == nullptr)
            throw ReadFailed { "there is no audio to analyse" };
        Analysis (*result.reader, result, control).run();
        return PitchAnalysisStatus::completed;
    }
    catch (const Stopped&)
    {
        clearAnalysisFields (analysis);
        return PitchAnalysisStatus::stopped;
    }
    catch (const ReadFailed& failure)
    {
        why = failure.why;
    }
    catch (const std::exception& e)
    {
        why = e.what();
    }
    catch (...)
    {
        why = "the analysis failed";
    }
    clearAnalysisFields (analysis);
    return PitchAnalysisStatus::failed;
}

} // namespace harlune
