#pragma once

#include "analysis/MemoryAudioReader.h"
#include "dsp/FakeRenderEditor.h"
#include "session/PlaybackAndDocumentLock.h"
#include "session/Session.h"

#include <memory>
#include <vector>

namespace harlune
{

/** The tests' way to give a session what only the intake gives it otherwise, for a clip or a
    source a test made by hand. */
struct SessionProbe
{
    /** The playback region has the clip (as clip building records it). */
    static void placeRegionClip (Session& s, uint64_t regionKey, int32_t clipId) { s.clipState.regionKeyMap[regionKey] = clipId; }
    /** The source was taken in for the host key (as filing a host analysis records it). */
    static void bindHostSource (Session& s, uint64_t hostKey, int32_t sourceId)
    {
        s.sourceMaps.sourceKeyMap[hostKey] = sourceId;
        s.sourceMaps.sourceIdMap[sourceId] = hostKey;
    }
};

} // namespace harlune

namespace harlune::test
{

/** A session whose render step is the test's: the tests fill the FIFOs themselves (or let a
    producer thread do it) and the real render step never runs. */
class ProducerSession : public Session
{
public:
    explicit ProducerSession (SessionHosting hosting = SessionHosting::standalone) : Session (hosting) {}

    int64_t scheduleRendering() override { return 1000; }

    /** A player over a silent source with a clip over [0, seconds) at the rate; its render
        position set inside the clip. The session owns the reader. */
    TrackPlayer& addPlayer (int32_t id, double rate, double seconds = 60.0)
    {
        const int length = (int) (rate * seconds);
        auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> (1, std::vector<float> (16, 0.0f)),
                                                           rate);
        auto player = std::make_unique<TrackPlayer> (4096, 256, reader.get(), false, rate);
        keepReader (std::move (reader));
        player->clipStart = 0;
        player->clipEnd = length;
        player->renderPosition = 0;
        player->setOutputRate (getOutputSampleRate());
        auto& result = *player;
        const PlaybackAndDocumentLock locks (*this);
        getTrackPlayers()[id] = std::move (player);
        return result;
    }

    /** Adds a document source and a clip for an existing player, so that positioning finds it. */
    void addClipFor (int32_t id, double rate, double seconds)
    {
        const juce::ScopedLock sl (getDocumentLock());
        getArrangement().insertSource (id, makeSteadyAnalysis (getArrangement(), id, (int) (rate * seconds / 256) + 1, rate));
        getArrangement().addClip (id, std::make_unique<Clip> (getArrangement(), id, 0.0, seconds, 0.0, 1.0, "clip"));
    }
};

/** Appends n samples of a ramp to the player's FIFO: the sample for tag t is rampValue (t) on
    both channels, tags consecutive from next. */
inline float rampValue (int tag) { return (float) ((tag % 100000) + 1) * 1.0e-5f; }

inline void appendRamp (TrackPlayer& player, int& next, int n)
{
    juce::AudioBuffer<float> block (2, n);
    for (int i = 0; i < n; ++i)
        block.setSample (0, i, rampValue (next + i)), block.setSample (1, i, rampValue (next + i));
    const juce::ScopedLock sl (player.lock);
    player.fifo.write (block, 0, n, next);
    player.outputPosition = next + n;
    next += n;
    player.dataReady.signal();
}

} // namespace harlune::test
