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
#include "platform/VectorClones.h"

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
    HARLUNE_AVX2_CLONES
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
    // for the high range of lags. A reader of its own feeds the overlap-add filter (one
    // output per copy) one window ahead of the frame, and each frame is assembled from the
    // filter's finished hops.
    //
    // Raw frame k is the window that the filter was fed N / hop windows before (window k; the
    // windows lie hop apart from position 0 on, and both are read in order from the start, so
    // they are the same samples), and the filter's forward transform of it is the frame's
    // windowed spectrum. In the first pass the last N / hop + 1 windows, with the mix, the left
    // and the right channel of a two-channel source, and their spectra are kept for the frames
    // instead of reading and transforming each window a second time.
    class LowPassFrames
    {
    public:
        LowPassFrames (const AnalysisParameters& p, juce::AudioFormatReader& source)
            : n (p.frameSize), hop (p.hopSize), overlap (p.frameSize / p.hopSize), bins (p.frameSize / 2 + 1),
              reader (n, hop, &source, false, (double) p.analysisRate),
              filter ({ 1200.0f / (float) p.analysisRate, 2400.0f / (float) p.analysisRate }, 160, n, hop),
              window (1, n), frame ((size_t) n), wideFrame ((size_t) n)
        {
            const int channels = source.numChannels == 2 ? 3 : 1;
            for (int w = 0; w <= overlap; ++w)
                recent.push_back ({ juce::AudioBuffer<float> (channels, n), std::vector<float> ((size_t) bins),
                                    std::vector<float> ((size_t) bins) });
        }

        // Feeds the first N / hop windows (positions 0, hop, 2 hop, ...) after clearing the
        // filter's output; keepRaw keeps the windows for rawFrame().
        void prime (bool keepRaw)
        {
            keeping = keepRaw;
            filter.clear();
            for (int i = 0; i < overlap; ++i)
                feed (i);
        }

        // Assembles both low-passed copies of raw frame k, which lowPassed() and
        // wideLowPassed() then give.
        void advanceTo (int k)
        {
            advanceTo (k, true, true);
        }

        // The same, filtering the window into the 1200 Hz copy only where wideInto says so and
        // assembling that copy's frame only with wide: a frame of the copy is right when the
        // windows from N / hop - 1 before it to N / hop - 1 after it went into the copy.
        void advanceTo (int k, bool wideInto, bool wide)
        {
            feed (overlap + k, wideInto);
            filter.copyFinishedFrame (frame.data(), 0);
            if (wide)
                filter.copyFinishedFrame (wideFrame.data(), 1);
            if (! allFinite (frame.data(), n) || (wide && ! allFinite (wideFrame.data(), n)))
                throw ReadFailed { "the audio holds samples that are not finite numbers" };
        }

        // Feeds the first N / hop windows as prime (false) does, into the 1200 Hz copy only
        // where wideInto (window) says so.
        template <typename WideInto>
        void primeWithout (WideInto wideInto)
        {
            keeping = false;
            filter.clear();
            for (int i = 0; i < overlap; ++i)
                feed (i, wideInto (i));
        }

        const float* lowPassed() const noexcept { return frame.data(); }        // at 600 Hz
        const float* wideLowPassed() const noexcept { return wideFrame.data(); } // at 1200 Hz

        // Raw frame k (after advanceTo (k) in a pass primed with keepRaw), its windowed spectrum
        // (bins 0 .. N/2) and, for a two-channel source, its left and right channels.
        struct RawFrame
        {
            const juce::AudioBuffer<float>& samples;   // mix, then left and right
            const float* spectrumRe;
            const float* spectrumIm;
        };

        RawFrame rawFrame (int k) const
        {
            const auto& kept = recent[(size_t) (k % (overlap + 1))];
            if (! allFinite (kept.samples.getReadPointer (0), n))
                throw ReadFailed { "the audio holds samples that are not finite numbers" };
            return { kept.samples, kept.spectrumRe.data(), kept.spectrumIm.data() };
        }

    private:
        struct KeptWindow
        {
            juce::AudioBuffer<float> samples;
            std::vector<float> spectrumRe, spectrumIm;
        };

        // Window w lies at position w x hop.
        void feed (int w, bool wideInto = true)
        {
            auto& target = keeping ? recent[(size_t) (w % (overlap + 1))].samples : window;
            if (! reader.readBlock (target, w * hop))
                throw ReadFailed { "the audio source could not be read" };
            filter.process (target.getReadPointer (0), wideInto ? 3u : 1u);
            if (keeping)
            {
                auto& kept = recent[(size_t) (w % (overlap + 1))];
                std::copy_n (filter.getWindowSpectrumReal(), bins, kept.spectrumRe.begin());
                std::copy_n (filter.getWindowSpectrumImag(), bins, kept.spectrumIm.begin());
            }
        }

        const int n, hop, overlap, bins;
        ResampledSourceReader reader;
        OverlapAddFftProcessor filter;
        juce::AudioBuffer<float> window;   // the pass that keeps no windows reads the mix into it
        std::vector<KeptWindow> recent;    // windows w mod (N / hop + 1)
        bool keeping = false;
        std::vector<float> frame, wideFrame;
    };

    // Mean |left - right| over a two-channel raw frame.
    float channelDifference (const juce::AudioBuffer<float>& raw)
    {
        const float* l = raw.getReadPointer (1);
        const float* r = raw.getReadPointer (2);
        double sum = 0;
        for (int i = 0; i < raw.getNumSamples(); ++i)
            sum += std::abs (l[i] - r[i]);
        return (float) (sum / raw.getNumSamples());
    }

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
            state.reserveFrames (frames);
            changes = std::make_unique<SpectralChangeAnalyser> (p);

            // Empty audio (or a reader without a rate) has no frames: no reader is opened and
            // the later stages run on empty curves.
            std::unique_ptr<LowPassFrames> lowPass;
            if (frames > 0)
            {
                lowPass = std::make_unique<LowPassFrames> (p, reader);
                firstPass (*lowPass);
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

        void firstPass (LowPassFrames& lowPass)
        {
            PitchFrameAnalyser analyser (p);
            lowPass.prime (true);
            bool channelsDiffer = false;

            for (int k = 0; k < frames; ++k)
            {
                checkStop();
                lowPass.advanceTo (k);
                const auto raw = lowPass.rawFrame (k);
                const float* x = raw.samples.getReadPointer (0);
                analyser.analyseFrame (x, lowPass.lowPassed(), lowPass.wideLowPassed(), state, raw.spectrumRe, raw.spectrumIm);
                changes->addFrame (x, analyser.unscaledMagnitudes());
                if (! channelsDiffer && raw.samples.getNumChannels() == 3)
                    channelsDiffer = channelDifference (raw.samples) > 0.01f;
                control.setProgress (0.7 * passFraction (k));
            }
            result.channelsDiffer = channelsDiffer;
        }

        // The spectral similarity and the short-frame levels were taken during the first pass,
        // from the same raw frames (reading and transforming them a second time would give the
        // same values); here they become the change curves.
        void changeCurves()
        {
            spectralChange = note_segmentation::spectralChange (changes->getSimilarity());
            levelChange = note_segmentation::levelChange (changes->getLevels());
            changeFrames = note_segmentation::changeFrames (spectralChange);
            changes.reset();
            control.setProgress (0.8);
        }

        void thirdPass (LowPassFrames& lowPass)
        {
            const int last = (int) state.chosenPitch.size() - 1;
            const int step = p.hopSize / 4;

            // The 1200 Hz copy is read only where a frame's period is measured on it (frames k
            // and k + 1 at step k); a window goes into it only where a frame assembled from it
            // reads it: windows k - 15 .. k + 15 make up the frame of step k (window k + 16 is
            // the one fed at step k).
            const auto usesWide = [&] (int f) {
                return f <= last
                       && roundHalfAwayFromZero (juce::jlimit (1.0f, (float) p.maxLag, state.chosenPitch[(size_t) f]))
                              < p.highRangeLagEnd;
            };
            const int overlap = p.frameSize / p.hopSize;
            std::vector<int> wideSteps (1, 0);   // wideSteps[k + 1]: the steps before k + 1 that read it
            for (int k = 0; k < state.frameCount; ++k)
                wideSteps.push_back (wideSteps.back() + (usesWide (k) || usesWide (k + 1) ? 1 : 0));
            const auto readsWide = [&] (int from, int to) {   // any step in [from, to]
                from = std::max (from, 0);
                to = std::min (to, state.frameCount - 1);
                return from <= to && wideSteps[(size_t) to + 1] - wideSteps[(size_t) from] > 0;
            };
            const auto wideInto = [&] (int window) { return readsWide (window - (overlap - 1), window + overlap - 1); };

            lowPass.primeWithout (wideInto);
            for (int k = 0; k < state.frameCount; ++k)
            {
                checkStop();
                lowPass.advanceTo (k, wideInto (overlap + k), readsWide (k, k));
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
