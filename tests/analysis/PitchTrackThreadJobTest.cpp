// The analysis job on the real pool and task: a host source's analysis is cached with its
// notes and reported to the host document; audio that is not finite, or a file that no longer
// holds what it held when it was opened, is never cached.

#include <gtest/gtest.h>

#include "analysis/AudioFileOpener.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "model/AnalysisProgressReports.h"
#include "platform/HostNotificationQueue.h"
#include "support/SimulatedHost.h"
#include "support/Waiting.h"
#include "MemoryAudioReader.h"
#include "SoundFileBytes.h"
#include "SyntheticVoice.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace harlune
{
namespace
{

using test::waitUntil;

class PitchTrackThreadJobTest : public testing::Test
{
protected:
    // Queues the analysis of a host audio source (the job owns its reader).
    void queueHostSource (const std::string& key, std::vector<float> samples)
    {
        queueHostSource (key, new test::MemoryAudioReader ({ std::move (samples) }, 44100.0));
    }

    void queueHostSource (const std::string& key, juce::AudioFormatReader* reader)
    {
        PitchTrackResult request;
        request.reader = reader;
        request.araAudioSource = &source;
        request.araDocumentController = &reports;
        request.sourceKey = key;
        PitchTrackTask::queueAnalysis (request);
        PitchTrackTask::startPendingJobs();
    }

    void collectFinishedJobs()
    {
        ASSERT_TRUE (waitUntil ([&] { task.timerCallback(); return task.getNumJobs() == 0; }));
    }

    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    HostNotificationQueue queue { nullptr };
    AnalysisProgressReports reports { queue };
    HostAudioSource source;
};

TEST_F (PitchTrackThreadJobTest, StoresTheFinishedAnalysis)
{
    const std::vector<test::SungNote> line { { 220.0, 0.2, 0.6 }, { 261.63, 0.9, 0.6 } };
    queueHostSource ("source-1", test::sungLine (line, 44100.0, 1.7));

    ASSERT_TRUE (waitUntil ([] { return PitchTrackTask::hasCachedResult ("source-1"); }));
    const auto result = PitchTrackTask::getCachedResult ("source-1");
    EXPECT_EQ (result.reader, nullptr);     // a host source's cached result carries no reader
    EXPECT_EQ (result.analysisRate, 44100.0);
    EXPECT_EQ (result.frameSize, 4096);
    EXPECT_EQ (result.pitch.size(), (size_t) std::ceil (1.7 * 44100 / 256));
    EXPECT_GE (result.notes.size(), 2u);
    EXPECT_EQ (result.boundaryScore.size(), result.pitch.size() - 4);

    collectFinishedJobs();
    EXPECT_EQ (reports.getLastProgress (source), 1.0f);   // completed
}

TEST_F (PitchTrackThreadJobTest, AudioThatIsNotFiniteIsNeverCached)
{
    std::vector<float> samples (30000, 0.2f);
    samples[12345] = std::numeric_limits<float>::quiet_NaN();
    queueHostSource ("source-2", samples);

    collectFinishedJobs();
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("source-2"));
    EXPECT_EQ (reports.getLastProgress (source), 1.0f);   // the host is still told it ended
}

// Holds a job at its first sample read until the test lets it go. The job owns the reader; the
// gate belongs to the test.
struct ReadGate
{
    std::mutex mutex;
    std::condition_variable condition;
    bool reached = false, released = false;

    bool waitUntilReached()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, std::chrono::seconds (20), [this] { return reached; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
        condition.notify_all();
    }
};

class GatedSilenceReader final : public juce::AudioFormatReader
{
public:
    GatedSilenceReader (ReadGate& g, int length) : juce::AudioFormatReader (nullptr, "Gated"), gate (g)
    {
        sampleRate = 44100.0;
        numChannels = 1;
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int count) override
    {
        {
            std::unique_lock<std::mutex> lock (gate.mutex);
            gate.reached = true;
            gate.condition.notify_all();
            gate.condition.wait (lock, [this] { return gate.released; });
        }
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, count, 0.0f);
        return true;
    }

private:
    ReadGate& gate;
};

// The analysis of a host audio source as the host hears of it through its model updates.
class HostAnalysisNotificationsTest : public testing::Test
{
protected:
    // A job still held at its gate when a check fails must not keep the pool from stopping.
    ~HostAnalysisNotificationsTest() override
    {
        for (auto& gate : gates)
            gate.release();
    }

    ReadGate& queueGatedAnalysis (const std::string& key)
    {
        auto& gate = gates.emplace_back();
        PitchTrackResult request;
        request.reader = new GatedSilenceReader (gate, 22050);
        request.araAudioSource = &source;
        request.araDocumentController = &reports;
        request.sourceKey = key;
        PitchTrackTask::queueAnalysis (request);
        PitchTrackTask::startPendingJobs();
        return gate;
    }

    void collectFinishedJobs()
    {
        ASSERT_TRUE (waitUntil ([&] { task.timerCallback(); return task.getNumJobs() == 0; }));
    }

    std::vector<SimulatedHost::AnalysisNotification> sent()
    {
        queue.sendPendingNotifications();
        return host.getAnalysisNotifications();
    }

    using State = HostAnalysisProgressState;

    std::deque<ReadGate> gates;   // outlives the pool, whose jobs read through them
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    SimulatedHost host;
    HostAudioSource& source = host.addAudioSource ("s", 44100.0, { std::vector<float> (22050) });
    HostNotificationQueue queue { &host };
    AnalysisProgressReports reports { queue };
};

TEST_F (HostAnalysisNotificationsTest, TheHostHearsOfTheStartBeforeTheJobReadsAnything)
{
    for (const auto* key : { "first", "again" })
    {
        SCOPED_TRACE (key);
        const auto before = sent().size();
        auto& gate = queueGatedAnalysis (key);
        ASSERT_TRUE (gate.waitUntilReached());

        auto notifications = sent();
        EXPECT_EQ (notifications.size(), before + 1);
        if (notifications.size() > before)
        {
            EXPECT_EQ (notifications[before].state, State::started);
            EXPECT_EQ (notifications[before].value, 0.0f);
        }

        gate.release();
        collectFinishedJobs();

        // Then the sparse updates, ending with the completion. A second analysis of the same
        // source counts from 0 again, so its progress reaches the host too.
        notifications = sent();
        EXPECT_GE (notifications.size(), before + 3);
        EXPECT_EQ (notifications.back().state, State::completed);
        for (auto i = before + 1; i + 1 < notifications.size(); ++i)
            EXPECT_EQ (notifications[i].state, State::updated) << i;
    }
}

TEST_F (PitchTrackThreadJobTest, AFileThatShrankAfterItWasOpenedIsNeverCached)
{
    juce::TemporaryFile file (".wav");
    const auto bytes = test::wavFile ({}, test::toneSamples16 (2 * 44100, 1));
    ASSERT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));
    AudioFileOpener opener;
    auto reader = opener.open (file.getFile());
    ASSERT_NE (reader, nullptr);
    std::filesystem::resize_file (file.getFile().getFullPathName().toStdString(), 44 + 2 * 30000);

    queueHostSource ("source-3", reader.release());
    collectFinishedJobs();
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("source-3"));
}

} // namespace
} // namespace harlune
