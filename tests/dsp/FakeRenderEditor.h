/*
 * Lets tests run the real render step without an editor: a test sets plain members, adds tracks
 * and calls scheduleRendering, and the renderers read everything back through the RenderEditor
 * interface. addTrack ties together the source analysis, the clip and the player under one track
 * id, with makeSteadyAnalysis supplying an analysis where the test gives none. Position changes
 * take the document lock and are counted, so a test can tell how often the render step asked for
 * them.
 */
#pragma once

#include "analysis/MemoryAudioReader.h"
#include "dsp/EditorRenderState.h"
#include "dsp/RenderEditor.h"
#include "dsp/RenderScheduling.h"
#include "dsp/TrackPlayer.h"
#include "foundation/Rounding.h"
#include "model/Arrangement.h"
#include "model/FakeDocumentEditor.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace harlune::test
{

/** A source analysis made by hand: a steady fundamental of spacing bins, unedited (target pitch
    = source pitch, formant 0, hop-long output frames, gain 1, level 0.5), no quiet frames. */
inline std::unique_ptr<TrackAnalysis> makeSteadyAnalysis (Arrangement& owner, int32_t sourceId, int frameCount, double rate,
                                                          float spacing = 20.0f)
{
    auto a = std::make_unique<TrackAnalysis>();
    // The analysis keeps a bare pointer to the arrangement, which therefore has to outlive it.
    a->owner = &owner;
    a->sourceId = sourceId;
    a->sampleRate = rate;
    a->highRate = rate > 60000.0;
    // Both rates keep 16 hops to a frame: 4096 / 256 and 8192 / 512.
    a->fftSize = a->highRate ? 8192 : 4096;
    a->hopSize = a->highRate ? 512 : 256;
    const auto n = (size_t) frameCount;
    a->rawPitch.assign (n, spacing);
    // Bin spacing to MIDI note: 20 bins at 44.1 kHz and a size of 4096 are 215.3 Hz, which gives
    // about 56.63.
    const float midi = 12.0f * std::log2 ((float) rate * spacing / (float) a->fftSize / 440.0f) + 69.0f;
    a->pitch.assign (n, midi);
    // Current, base and analysed values start out equal, here and for the arrays below; that
    // equality is what makes the track unedited. A test that edits one of them leaves the others
    // as the reference.
    a->basePitch = a->analysedPitch = a->pitch;
    a->formantShift.assign (n, 0.0f);
    a->baseFormantShift = a->formantShift;
    a->frameLengths.assign (n, a->hopSize);
    a->baseFrameLengths = a->frameLengths;
    a->amplitude.assign (n, 0.5f);
    a->analysedAmplitude = a->baseAmplitude = a->amplitude;
    a->muteGain.assign (n, 1.0f);
    a->voiced.assign (n, true);
    a->quietMask.assign (n, false);
    a->editCounts.assign (n, 0);
    // Start of each frame in seconds, computed from the hop count and not summed up, so rounding
    // does not build up: frame 100 at 44.1 kHz starts at 25600 / 44100 = 0.58 s.
    for (size_t f = 0; f < n; ++f)
        a->frameTimes.push_back ((float) ((double) (a->hopSize * (int) f) / rate));
    a->baseFrameTimes = a->frameTimes;
    return a;
}

/** A stand-in for the editor that owns a document: plain members for every value the renderers
    read, setPlayPosition as the editor does it (every track with a clip, through
    setTrackPlayPosition), and scheduleRendering running the render step. */
class FakeRenderEditor : public RenderEditor
{
public:
    FakeRenderEditor() = default;
    ~FakeRenderEditor() override = default;

    // The qualified name is needed, since the plain one would find this member instead of the free
    // function.
    int64_t scheduleRendering() override { return harlune::scheduleRendering (*this); }

    juce::CriticalSection& getDocumentLock() override { return documentEditor.documentLock; }
    Arrangement& getArrangement() override { return arrangement; }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getTrackPlayers() override { return tracks; }
    EditorRenderState& getRenderState() override { return state; }

    double getOutputSampleRate() const override { return outputRate; }
    int getHostBlockLength() const override { return hostBlockLength; }
    bool isRealtimeRendering() const override { return realtime; }
    bool isHostDriven() const override { return hostDriven; }
    bool hasStandaloneHost() const override { return standalone; }
    bool isStereoOutput() const override { return stereoOutput; }
    bool isTransportPlaying() const override { return transportPlaying; }
    CycleRange getCycleRange() const override { return cycle; }

    float getMainVoicePitch() const override { return mainPitch; }
    float getFormantShift() const override { return formantShift; }
    float getVolumePercent() const override { return volumePercent; }
    float getMainVoicePan() const override { return mainPan; }
    void getVoiceSettings (std::vector<VoiceSettings>& out) const override { out = voices; }
    BackgroundMix getBackgroundTrack() override
    {
        // Runs before the background is copied out, so a change the callback makes to it already
        // counts in this step.
        if (onBackgroundAsked)
            onBackgroundAsked();
        return background;
    }
    ReferenceSoundSwitches getReferenceSounds() const override { return referenceSounds; }

    void setPlayPosition (uint64_t, int32_t trackId, int32_t position, bool reset, bool fade, bool) override
    {
        // JUCE's critical section is re-entrant, so a thread that already holds the document lock
        // can call this.
        const juce::ScopedLock sl (getDocumentLock());
        // Counts the request itself, even when no track ends up being moved.
        ++positionChanges;
        for (auto& [id, player] : tracks)
        {
            // Track id -1 stands for all tracks.
            if (trackId != -1 && id != trackId)
                continue;
            const auto* clip = arrangement.getClip (id);
            if (clip == nullptr || arrangement.getSource (clip->sourceId) == nullptr)
                continue;
            const auto change = setTrackPlayPosition (*player, *clip, position, reset, fade, outputRate);
            // The state has one flag for all tracks, so on a reset the last track moved, in order
            // of id, decides it. Without a reset the flag is left alone.
            if (reset)
                state.fadeInPending = change.fadeInPending;
        }
        // The background follows only a move of all tracks; moving a single track leaves it where
        // it is.
        if (background.source != nullptr && trackId == -1)
            background.source->setNextReadPosition (position);
    }

    void moveRenderPositions (float seconds) override
    {
        ++cycleJumps;
        // Seconds become output samples, never below 0: 0.25 s at 44.1 kHz is 11025. A jump goes
        // through setPlayPosition and so raises both counters; it fades only while the transport
        // is playing.
        setPlayPosition (0, -1, std::max (0, roundHalfAwayFromZero ((double) seconds * outputRate)), false, transportPlaying,
                         false);
    }

    /** A track over the given source channels, analysed as a steady voice (or by the given
        analysis), with a clip at timeline 0 over the whole source; returns its player. */
    TrackPlayer& addTrack (int32_t trackId, std::vector<std::vector<float>> channels, double rate,
                           std::unique_ptr<TrackAnalysis> analysis = nullptr)
    {
        const int length = channels.empty() ? 0 : (int) channels.front().size();
        // The extra frame covers the remainder of the division: 88200 samples in hops of 256 make
        // 344 full hops and a part, so 345 frames.
        if (analysis == nullptr)
            analysis = makeSteadyAnalysis (arrangement, trackId, length / (rate > 60000.0 ? 512 : 256) + 1, rate);
        // Read now, because the analysis is moved into the arrangement just below.
        const int frameSize = analysis->fftSize, hop = analysis->hopSize;
        // A given analysis may carry another id; source, clip and player must agree on the
        // track's.
        analysis->sourceId = trackId;
        arrangement.insertSource (trackId, std::move (analysis));
        arrangement.addClip (trackId, std::make_unique<Clip> (arrangement, trackId, 0.0, length / rate, 0.0, 1.0, "clip"));

        auto player = std::make_unique<TrackPlayer> (frameSize, hop, new MemoryAudioReader (std::move (channels), rate), true, rate);
        player->sourceId = trackId;
        player->clipStart = 0;
        player->clipEnd = length;
        // Takes the output rate as it is now, so a test that wants another one sets outputRate
        // before adding the track.
        player->setOutputRate (outputRate);
        // The reference stays valid after the move, since only the owning pointer changes hands
        // and the player stays where it is.
        auto& result = *player;
        tracks[trackId] = std::move (player);
        return result;
    }

    // Needs a track that was added before, as the result of the lookup is dereferenced unchecked.
    TrackAnalysis& analysisOf (int32_t trackId) { return *arrangement.getSource (trackId); }

    // Must stay ahead of the arrangement, which is constructed from it and destroyed before it.
    FakeDocumentEditor documentEditor;
    Arrangement arrangement { documentEditor };
    std::map<int32_t, std::unique_ptr<TrackPlayer>> tracks;
    EditorRenderState state;

    double outputRate = 44100.0;
    int hostBlockLength = 0;
    bool realtime = true;
    bool hostDriven = false;
    bool standalone = true;
    bool stereoOutput = true;
    bool transportPlaying = true;
    CycleRange cycle;
    float mainPitch = 0.0f, formantShift = 0.0f, volumePercent = 100.0f, mainPan = 0.0f;
    std::vector<VoiceSettings> voices;
    BackgroundMix background;
    ReferenceSoundSwitches referenceSounds;

    /** Called when the render step asks for the background, after a track's block: lets a test
        act in the middle of a step. */
    std::function<void()> onBackgroundAsked;

    // Atomic, so a test can read the counters while another thread renders.
    std::atomic<int> positionChanges { 0 };
    std::atomic<int> cycleJumps { 0 };
};

} // namespace harlune::test
