#pragma once

// A document rendered offline through the program's render road, for the measuring tools and the
// benchmark: the source is analysed with the pitch-track pipeline and taken in as the editor's
// intake does (source record, one clip over the whole file, a track player), edited with the
// Arrangement's note edit operations, given harmony voices over the whole track, and rendered
// through the render step (scheduleRendering and segment rendering) with the FIFO drained after
// every step. Not a user feature.

#include "analysis/PitchTrackPipeline.h"
#include "dsp/EditorRenderState.h"
#include "dsp/RenderEditor.h"
#include "dsp/RenderScheduling.h"
#include "dsp/TrackPlayer.h"
#include "foundation/Rounding.h"
#include "model/Arrangement.h"
#include "model/DocumentEditor.h"
#include "session/intake/SourceRecordBuilding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace harlune::tools
{

inline double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

/** The editor of one offline document: owns the document, its one track and the render state,
    and answers the renderers' questions with fixed settings (standalone, stereo output, no cycle,
    sliders at rest). */
class OfflineRenderDocument final : public DocumentEditor, public RenderEditor
{
public:
    struct Result
    {
        juce::AudioBuffer<float> audio;     // the rendered track at the output rate, 2 channels
        double cpuSeconds = 0.0;            // process CPU time of the rendering (all threads)
        double wallSeconds = 0.0;
        int steps = 0;
    };

    OfflineRenderDocument() = default;
    ~OfflineRenderDocument() override = default;

    /** Analyses the reader's audio and takes it in as track 0; false (with a reason) on failure.
        The reader must outlive the document. */
    bool load (juce::AudioFormatReader& reader, juce::String& why)
    {
        PitchTrackResult result;
        result.reader = &reader;
        struct NoControl final : PitchAnalysisControl
        {
            bool shouldStop() override { return false; }
            void setProgress (double) override {}
        } control;
        if (runPitchAnalysis (result, control, why) != PitchAnalysisStatus::completed)
            return false;

        // The intake: the source record, then one clip over the whole file.
        auto record = buildTrackAnalysis (result, arrangement.referenceFrequency, arrangement, 0);
        const double duration = (double) reader.lengthInSamples / reader.sampleRate;
        const int frameSize = record->fftSize, hop = record->hopSize;
        const double rate = record->sampleRate;
        const bool perChannel = record->channelsDiffer && reader.numChannels >= 2;
        const bool highRate = record->highRate;
        {
            const juce::ScopedLock sl (documentLock);
            arrangement.insertSource (0, std::move (record));
            arrangement.addClip (0, std::make_unique<Clip> (arrangement, 0, 0.0, duration, 0.0, 1.0, "Clip 1"));
            arrangement.updateClips();
        }

        auto player = std::make_unique<TrackPlayer> (frameSize, hop, &reader, false, rate);
        player->sourceId = 0;
        player->clipStart = 0;
        player->clipEnd = roundHalfAwayFromZero (duration * rate);
        player->sourceOffset = 0;
        player->leadIn = 0;
        tracks[0] = std::move (player);
        layout = { 0, perChannel, highRate };
        outputRate = reader.sampleRate;
        return true;
    }

    TrackAnalysis& analysis() { return *arrangement.getSource (0); }

    /** Every note of the track: the pitch moved by semitones, the formants by formantSemitones. */
    void editAllNotes (float semitones, float formantSemitones)
    {
        NoteSelection selection;
        for (int k = 0; k < (int) analysis().notes.size(); ++k)
            selection[0].insert (k);
        editNotes (selection, semitones, formantSemitones);
    }

    void editNotes (const NoteSelection& selection, float semitones, float formantSemitones)
    {
        if (semitones != 0.0f)
            arrangement.setSelectedNotesPitch (selection, true, 0, semitones);
        if (formantSemitones != 0.0f)
            arrangement.setSelectedNotesFormants (selection, true, 0, formantSemitones);
    }

    /** count harmony voices over the whole track, voice k at the k-th of +4, +7, -5, +12. */
    void addVoices (int count)
    {
        static constexpr float intervals[] = { 4.0f, 7.0f, -5.0f, 12.0f };
        voices.clear();
        for (int k = 0; k < count; ++k)
        {
            VoiceSettings v;
            v.pitch = intervals[k % 4];
            voices.push_back (v);
        }
        const float end = (float) (tracks.at (0)->clipEnd / tracks.at (0)->sampleRate);
        arrangement.harmonyRanges = { { { 0.0f, end } } };
        arrangement.workingHarmonyRanges = arrangement.harmonyRanges;
        layout.voiceCount = count;
    }

    /** Harmony voices over the whole track with the given settings (as voice strips hand them out). */
    void setVoices (const std::vector<VoiceSettings>& settings)
    {
        addVoices ((int) settings.size());
        voices = settings;
    }

    /** Builds the engine sets (as the track set-up does) and renders the whole track from 0. */
    Result render (bool realtime)
    {
        realtimeRendering = realtime;
        if (state.getNumEngineSets() != 1 || ! (builtLayout == layout))
        {
            state.buildEngineSets (1, layout);
            builtLayout = layout;
        }
        auto& player = *tracks.at (0);
        player.setOutputRate (outputRate);
        setPlayPosition (0, -1, 0, true, false, false);
        setPlaying (true);

        Result result;
        const int expected = roundHalfAwayFromZero ((double) player.clipEnd / player.sampleRate * outputRate) + 65536;
        result.audio.setSize (2, expected);
        result.audio.clear();
        int written = 0;
        const double cpu0 = processCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        while (isPlaying())
        {
            scheduleRendering();
            ++result.steps;
            const juce::ScopedLock sl (player.lock);
            const int n = std::min (player.fifo.fill, expected - written);
            if (n > 0)
                player.fifo.read (juce::AudioSourceChannelInfo (&result.audio, written, n), true);
            written += n;
        }
        result.cpuSeconds = processCpuSeconds() - cpu0;
        result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        result.audio.setSize (2, std::min (written, roundHalfAwayFromZero ((double) player.clipEnd / player.sampleRate * outputRate)),
                              true);
        return result;
    }

    // ProcessingClient
    int64_t scheduleRendering() override { return harlune::scheduleRendering (*this); }

    // DocumentEditor
    bool isHostBound() const override { return false; }
    juce::CriticalSection& getDocumentLock() override { return documentLock; }
    void markDocumentChanged (int32_t, bool) override {}
    void syncTrackPlayer (int32_t) override {}
    void setRangeList (const std::vector<std::pair<float, float>>&) override {}
    void refreshMenuBar() override {}

    // RenderEditor
    Arrangement& getArrangement() override { return arrangement; }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getTrackPlayers() override { return tracks; }
    EditorRenderState& getRenderState() override { return state; }
    double getOutputSampleRate() const override { return outputRate; }
    int getHostBlockLength() const override { return 0; }
    bool isRealtimeRendering() const override { return realtimeRendering; }
    bool isHostDriven() const override { return false; }
    bool hasStandaloneHost() const override { return true; }
    bool isStereoOutput() const override { return true; }
    bool isTransportPlaying() const override { return isPlaying(); }
    CycleRange getCycleRange() const override { return {}; }
    float getMainVoicePitch() const override { return 0.0f; }
    float getFormantShift() const override { return 0.0f; }
    float getVolumePercent() const override { return 100.0f; }
    float getMainVoicePan() const override { return 0.0f; }
    void getVoiceSettings (std::vector<VoiceSettings>& out) const override { out = voices; }
    BackgroundMix getBackgroundTrack() override { return {}; }
    ReferenceSoundSwitches getReferenceSounds() const override { return {}; }

    void setPlayPosition (uint64_t, int32_t trackId, int32_t position, bool reset, bool fade, bool) override
    {
        const juce::ScopedLock sl (documentLock);
        for (auto& [id, player] : tracks)
        {
            const auto* clip = arrangement.getClip (id);
            if ((trackId != -1 && trackId != id) || clip == nullptr || arrangement.getSource (clip->sourceId) == nullptr)
                continue;
            const auto change = setTrackPlayPosition (*player, *clip, position, reset, fade, outputRate);
            if (reset)
                state.fadeInPending = change.fadeInPending;
        }
    }

    void moveRenderPositions (float seconds) override
    {
        setPlayPosition (0, -1, std::max (0, roundHalfAwayFromZero ((double) seconds * outputRate)), false, isPlaying(), false);
    }

    double outputRate = 44100.0;

private:
    juce::CriticalSection documentLock;
    Arrangement arrangement { *this };
    std::map<int32_t, std::unique_ptr<TrackPlayer>> tracks;
    EditorRenderState state;
    EngineSetLayout layout, builtLayout { -1, false, false };
    std::vector<VoiceSettings> voices;
    bool realtimeRendering = false;
};

} // namespace harlune::tools
