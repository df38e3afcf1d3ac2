// The whole analysis on synthetic audio: a sung line at several rates, and audio that must
// complete (silence, DC, noise, tiny and empty files) or fail cleanly (unreadable, not finite).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/PitchTrackPipeline.h"
#include "MemoryAudioReader.h"
#include "SyntheticVoice.h"

#include <cmath>
#include <random>

namespace harlune
{
namespace
{

struct RecordingControl final : PitchAnalysisControl
{
    // The count goes up before the comparison, so stopAfter is the number of polls answered with
    // false: 0 stops at the first poll, 5 at the sixth. Once past the limit the answer stays true.
    // The default of 1 << 30 lets a run finish.
    bool shouldStop() override { return ++stopChecks > stopAfter; }
    void setProgress (double p) override
    {
        EXPECT_GE (p, lastProgress);
        lastProgress = p;
    }
    int stopChecks = 0;
    int stopAfter = 1 << 30;
    double lastProgress = 0.0;
};

// Runs the pipeline on samples held in memory. The reader lives on this stack frame, so out
// borrows its address for the run alone and gets a null reader before the return; otherwise the
// caller would keep a dangling pointer. The failure text in why is dropped here, so tests that
// need it call runPitchAnalysis themselves.
PitchAnalysisStatus analyse (std::vector<std::vector<float>> channels, double rate, PitchTrackResult& out,
                             RecordingControl& control)
{
    test::MemoryAudioReader reader (std::move (channels), rate);
    juce::String why;
    out.reader = &reader;
    const auto status = runPitchAnalysis (out, control, why);
    out.reader = nullptr;
    return status;
}

// Checks the rules that hold for any completed result, empty ones included. The per-frame arrays
// share one length, n. A failed ASSERT in here ends only this helper, and the calling test runs
// on.
void expectValid (const PitchTrackResult& a)
{
    const auto n = a.framePeak.size();
    EXPECT_EQ (a.pitch.size(), n);
    EXPECT_EQ (a.voiced.size(), n);
    EXPECT_EQ (a.silentFrames.size(), n);
    EXPECT_EQ (a.crossingRate.size(), n);
    // Unvoiced frames are held to this as well: pitch must be a finite number of at least 1.0,
    // counted in bins of analysisRate / frameSize Hz, even where nothing is sung.
    for (float v : a.pitch)
        ASSERT_TRUE (std::isfinite (v) && v >= 1.0f);
    // The length of boundaryScore is not compared with n, because it is not a per-frame array:
    // empty audio has no frames and still one score.
    for (float v : a.boundaryScore)
        ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
    for (const auto& note : a.notes)
    {
        // A note covers the frames from start up to but not including end, so it is never empty
        // and end may equal n. Sibilant ranges differ: their first and last may be equal.
        EXPECT_LT (note.start, note.end);
        EXPECT_GE (note.start, 0);
        EXPECT_LE (note.end, (int) n);
    }
    for (const auto& r : a.sibilantRanges)
        EXPECT_LE (r.first, r.last);
}

// Frequency in Hz, start and length in seconds. Each note is followed by a gap of 0.1 s, and the
// last ends at 2.6 s, within the 2.9 s that are rendered.
const std::vector<test::SungNote> line { { 220.0, 0.3, 0.7 }, { 246.94, 1.1, 0.7 }, { 261.63, 1.9, 0.7 } };

class SungLine : public testing::TestWithParam<double>
{
};

TEST_P (SungLine, YieldsItsThreeNotesAndAnAccuratePitch)
{
    const double rate = GetParam();
    PitchTrackResult a;
    RecordingControl control;
    ASSERT_EQ (analyse ({ test::sungLine (line, rate, 2.9) }, rate, a, control), PitchAnalysisStatus::completed);
    expectValid (a);
    EXPECT_EQ (control.lastProgress, 1.0);

    // Frames per second, taken from the result's own rate and hop and not from the file's rate, so
    // the same bounds serve every rate of the suite.
    const double frameRate = a.analysisRate / a.hopSize;
    int voicedInNotes = 0, accurate = 0;
    for (size_t k = 0; k < a.pitch.size(); ++k)
    {
        const double t = (double) k / frameRate;
        // The frequency is 0.0 where nothing is sung. Looking 60 ms to either side as well covers
        // more than half a frame (46.5 ms), so a judged frame does not reach into a gap.
        const double truth = test::sungFrequencyAt (line, t);
        // Judge the frames well inside the notes (a frame spans 93 ms).
        if (truth == 0.0 || test::sungFrequencyAt (line, t - 0.06) == 0.0 || test::sungFrequencyAt (line, t + 0.06) == 0.0)
            continue;
        if (! a.voiced[k])
            continue;
        ++voicedInNotes;
        // Bins to Hz. With 4096 samples per frame at 44100 Hz, 220 Hz lies at bin 20.43, so the
        // pitch has to carry a fraction.
        const double f0 = a.pitch[k] * a.analysisRate / a.frameSize;
        // An octave has 1200 cents; 20 cents are about 1.2 percent, or 2.6 Hz at 220 Hz.
        if (std::abs (1200.0 * std::log2 (f0 / truth)) <= 20.0)
            ++accurate;
    }
    // Guards the accuracy check below against passing on a handful of frames. Of each 0.7 s note
    // 0.58 s is judged after the two margins, and 0.55 s of it must be voiced, about 95 percent.
    EXPECT_GT (voicedInNotes, (int) (3 * 0.55 * frameRate));
    EXPECT_GE (accurate, 0.95 * voicedInNotes) << accurate << " of " << voicedInNotes;

    // The notes that hold voiced frames: one per sung note, in order.
    std::vector<double> sung;
    for (const auto& note : a.notes)
    {
        int voiced = 0;
        for (int k = note.start; k < note.end; ++k)
            voiced += a.voiced[(size_t) k] ? 1 : 0;
        // Segments of silence or breath may be notes too, so only those voiced for more than half
        // their length count as sung. That also guarantees that f below is not empty.
        if (voiced * 2 > note.end - note.start)
        {
            std::vector<float> f;
            for (int k = note.start; k < note.end; ++k)
                if (a.voiced[(size_t) k])
                    f.push_back ((float) (a.pitch[(size_t) k] * a.analysisRate / a.frameSize));
            // Puts just the middle element in its place, which is enough for a median. The median
            // ignores the few frames at a note's edges where the pitch is still moving.
            std::nth_element (f.begin(), f.begin() + (std::ptrdiff_t) f.size() / 2, f.end());
            sung.push_back (f[f.size() / 2]);
        }
    }
    // Has to be an ASSERT: the loop below indexes sung up to 2 and compares by position, so a
    // missing or extra note must end the test here.
    ASSERT_EQ (sung.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (1200.0 * std::log2 (sung[i] / line[i].frequency), 0.0, 20.0) << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, SungLine, testing::Values (44100.0, 48000.0, 96000.0));

// A soprano's top, A5 to C6, each note with a vibrato of a semitone either way at 5 to 6 Hz: up
// to 1109 Hz.
const std::vector<test::SungNote> sopranoTop {
    { 880.00, 0.3, 0.8, 100.0, 5.0 }, { 932.33, 1.3, 0.8, 100.0, 6.0 }, { 987.77, 2.3, 0.8, 100.0, 5.5 },
    { 1046.50, 3.3, 0.8, 100.0, 5.0 }, { 1046.50, 4.3, 0.8, 100.0, 6.0 },
};

class SopranoTop : public testing::TestWithParam<double>
{
};

TEST_P (SopranoTop, HasNoOctaveOrFifthErrorsAndItsNotesAtTheirPitch)
{
    const double rate = GetParam();
    PitchTrackResult a;
    RecordingControl control;
    // The last note ends at 5.1 s, so 5.4 s leave a tail of silence after it.
    ASSERT_EQ (analyse ({ test::sungLine (sopranoTop, rate, 5.4) }, rate, a, control), PitchAnalysisStatus::completed);
    expectValid (a);

    // The frames well inside the notes (frame k is centred on sample k x hop - hop / 2).
    auto frameTime = [&] (size_t k) { return ((double) k - 0.5) * a.hopSize / a.analysisRate; };
    auto hz = [&] (size_t k) { return a.pitch[k] * a.analysisRate / a.frameSize; };
    int inside = 0, voiced = 0, intervalErrors = 0, accurate = 0;
    for (size_t k = 0; k < a.pitch.size(); ++k)
    {
        const double t = frameTime (k), truth = test::sungFrequencyAt (sopranoTop, t);
        if (truth == 0.0 || test::sungFrequencyAt (sopranoTop, t - 0.06) == 0.0 || test::sungFrequencyAt (sopranoTop, t + 0.06) == 0.0)
            continue;
        ++inside;
        if (! a.voiced[k])
            continue;
        ++voiced;
        // Keeps its sign: a pitch found an octave too low gives -1200, one too high +1200. The
        // checks below take the absolute value and so catch both.
        const double cents = 1200.0 * std::log2 (hz (k) / truth);
        accurate += std::abs (cents) <= 50.0 ? 1 : 0;
        // A fifth is the ratio 3:2, or 702 cents, and a twelfth 3:1, or 1902. The four windows of
        // 50 cents either way do not overlap, so a frame counts as one error at most.
        for (double interval : { 1200.0, 2400.0, 702.0, 1902.0 })   // octaves, fifths and twelfths either way
            intervalErrors += std::abs (std::abs (cents) - interval) <= 50.0 ? 1 : 0;
    }
    EXPECT_GE (voiced, 0.9 * inside) << voiced << " of " << inside;
    // The strict comparison also fails when no frame is voiced, a case that the two ratio checks
    // around it could let through.
    EXPECT_LT (intervalErrors, 0.01 * voiced) << intervalErrors << " of " << voiced;
    EXPECT_GE (accurate, 0.95 * voiced) << accurate << " of " << voiced;

    // One note per sung note, each with its median at the sung one: the median of the sung
    // pitch over the same voiced frames. (Where a note holds half a vibrato cycle more of one
    // side, the median of a vibrato of a semitone either way lies 20 cents off its centre.)
    std::vector<int> notesPerSungNote (sopranoTop.size());
    // Takes its vector by value because nth_element reorders it. The vector must not be empty; for
    // an even count the upper of the two middle values is returned, index 2 of 4.
    auto median = [] (std::vector<double> v) {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    for (const auto& note : a.notes)
    {
        std::vector<double> found, sung;
        for (int k = note.start; k < note.end; ++k)
            if (a.voiced[(size_t) k])
            {
                found.push_back (hz ((size_t) k));
                sung.push_back (test::sungFrequencyAt (sopranoTop, frameTime ((size_t) k)));
            }
        // Passes over segments that are not mostly voiced, and keeps empty vectors from reaching
        // median.
        if (found.size() * 2 <= (size_t) (note.end - note.start))
            continue;
        // A note found is matched to a sung one by the time of its middle frame, which tolerates
        // boundaries that are somewhat early or late. A middle inside one of the 0.2 s gaps
        // matches none and fails.
        const double middle = frameTime ((size_t) (note.start + note.end) / 2);
        const auto n = std::find_if (sopranoTop.begin(), sopranoTop.end(),
                                     [&] (const test::SungNote& s) { return middle >= s.start && middle < s.start + s.length; });
        ASSERT_NE (n, sopranoTop.end()) << "a note at " << middle << " s";
        ++notesPerSungNote[(size_t) (n - sopranoTop.begin())];
        EXPECT_NEAR (1200.0 * std::log2 (median (found) / median (sung)), 0.0, 20.0) << "the note at " << middle << " s";
        // Looser than the check above because the vibrato itself can shift the median away from
        // the note's nominal frequency.
        EXPECT_NEAR (1200.0 * std::log2 (median (found) / n->frequency), 0.0, 50.0) << "the note at " << middle << " s";
    }
    // A count of 0 means a sung note was missed, 2 that one was split. The last two notes share a
    // pitch and must still be found apart.
    EXPECT_THAT (notesPerSungNote, testing::Each (1));
}

INSTANTIATE_TEST_SUITE_P (Rates, SopranoTop, testing::Values (44100.0, 48000.0, 96000.0));

// The fixed seed makes the noise the same from run to run.
std::vector<float> noise (size_t n, float amplitude)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    std::vector<float> x (n);
    for (auto& v : x)
        v = u (random);
    return x;
}

TEST (PitchTrackPipeline, DifficultAudioCompletesWithAValidResult)
{
    struct Case { const char* name; std::vector<float> samples; size_t frames; };
    // The frame count is the length divided by a hop of 256, rounded up: 44100 / 256 = 172.3 gives
    // 173, 256 gives 1, and 257 gives 2.
    const std::vector<Case> cases = {
        { "silence", std::vector<float> (44100, 0.0f), 173 },
        { "dc", std::vector<float> (44100, 0.5f), 173 },
        { "white noise", noise (44100, 0.5f), 173 },
        { "one hop", std::vector<float> (256, 0.1f), 1 },
        { "one hop + 1", std::vector<float> (257, 0.1f), 2 },
        { "empty", {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PitchTrackResult a;
        RecordingControl control;
        ASSERT_EQ (analyse ({ c.samples }, 44100.0, a, control), PitchAnalysisStatus::completed);
        EXPECT_EQ (a.framePeak.size(), c.frames);
        expectValid (a);
    }

    // A reader without a rate or without channels analyses as empty audio.
    for (double rate : { 0.0, -1.0 })
    {
        PitchTrackResult a;
        RecordingControl control;
        EXPECT_EQ (analyse ({ std::vector<float> (1000, 0.1f) }, rate, a, control), PitchAnalysisStatus::completed);
        EXPECT_TRUE (a.pitch.empty());
    }
    {
        PitchTrackResult a;
        RecordingControl control;
        // No channels at all, in contrast to the call below, which passes one channel without
        // samples.
        EXPECT_EQ (analyse ({}, 44100.0, a, control), PitchAnalysisStatus::completed);
        EXPECT_TRUE (a.pitch.empty());
    }

    PitchTrackResult empty;
    RecordingControl control;
    analyse ({ {} }, 44100.0, empty, control);
    EXPECT_TRUE (empty.notes.empty());
    EXPECT_THAT (empty.boundaryScore, testing::ElementsAre (0.0f));
    EXPECT_EQ (empty.frameOverhang, 4096);
}

TEST (PitchTrackPipeline, SilenceIsUnvoicedAndSilent)
{
    PitchTrackResult a;
    RecordingControl control;
    ASSERT_EQ (analyse ({ std::vector<float> (44100, 0.0f) }, 44100.0, a, control), PitchAnalysisStatus::completed);
    // Each also accepts an empty array; that a second of silence yields 173 frames is checked in
    // the test of difficult audio.
    EXPECT_THAT (a.voiced, testing::Each (false));
    EXPECT_THAT (a.silentFrames, testing::Each (true));
}

TEST (PitchTrackPipeline, BadAudioFailsWithoutAResult)
{
    auto withNaN = std::vector<float> (20000, 0.1f);
    // This sample lies many hops into the audio while the infinity below is in the first hop, so a
    // bad value must fail the run early and late alike.
    withNaN[9000] = std::numeric_limits<float>::quiet_NaN();
    auto withInf = std::vector<float> (20000, 0.1f);
    withInf[100] = std::numeric_limits<float>::infinity();

    for (auto* samples : { &withNaN, &withInf })
    {
        PitchTrackResult a;
        RecordingControl control;
        EXPECT_EQ (analyse ({ *samples }, 44100.0, a, control), PitchAnalysisStatus::failed);
        EXPECT_TRUE (a.pitch.empty());
        EXPECT_TRUE (a.notes.empty());
    }

    test::MemoryAudioReader failing ({ std::vector<float> (20000, 0.1f) }, 44100.0);
    failing.failReads = true;
    PitchTrackResult a;
    RecordingControl control;
    juce::String why;
    a.reader = &failing;
    EXPECT_EQ (runPitchAnalysis (a, control, why), PitchAnalysisStatus::failed);
    EXPECT_FALSE (why.isEmpty());

    PitchTrackResult noReader;
    // Cleared so that the message of the failed read cannot satisfy the check that a null reader
    // is explained too.
    why = {};
    EXPECT_EQ (runPitchAnalysis (noReader, control, why), PitchAnalysisStatus::failed);
    EXPECT_FALSE (why.isEmpty());
}

TEST (PitchTrackPipeline, StopEndsWithoutAResult)
{
    // Stops at the first poll, the sixth and the sixty-first. The last case needs a run that polls
    // more than 60 times over one second of audio.
    for (int stopAfter : { 0, 5, 60 })
    {
        PitchTrackResult a;
        RecordingControl control;
        control.stopAfter = stopAfter;
        EXPECT_EQ (analyse ({ std::vector<float> (44100, 0.1f) }, 44100.0, a, control), PitchAnalysisStatus::stopped);
        // A progress of 1.0 is reserved for a completed run.
        EXPECT_LT (control.lastProgress, 1.0);
        EXPECT_TRUE (a.pitch.empty());
    }
}

TEST (PitchTrackPipeline, StereoChannelsThatDifferAreNoticed)
{
    const auto left = test::sungLine (line, 44100.0, 1.0);
    PitchTrackResult same, differ;
    RecordingControl c1, c2;
    ASSERT_EQ (analyse ({ left, left }, 44100.0, same, c1), PitchAnalysisStatus::completed);
    ASSERT_EQ (analyse ({ left, std::vector<float> (left.size(), 0.0f) }, 44100.0, differ, c2), PitchAnalysisStatus::completed);
    EXPECT_FALSE (same.channelsDiffer);
    EXPECT_TRUE (differ.channelsDiffer);
}

} // namespace
} // namespace harlune
