#pragma once

// A document rendered offline through a session, for the measuring tools and the benchmark: the
// source is analysed with the pitch-track pipeline and taken in as the editor's intake does
// (source record, one clip over the whole file, a track player), edited with the Arrangement's
// note edit operations, given harmony voices over the whole track, and rendered through the
// session's render step (scheduleRendering and segment rendering) with the FIFO drained after
// every step. Not a user feature.

#include "analysis/PitchTrackPipeline.h"
#include "foundation/Rounding.h"
#include "session/PlaybackAndDocumentLock.h"
#include "session/Session.h"
#include "session/SessionEditor.h"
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

/** One offline document: a standalone session without a window, with one track, and the harmony
    voices' settings that a window's voice strips would hand the session's render step. Its
    transport and main-voice values stay at rest (no cycle, sliders at their defaults). */
class OfflineRender final : private SessionEditor
{
public:
    struct Result
    {
        juce::AudioBuffer<float> audio;     // the rendered track at the output rate, 2 channels
        double cpuSeconds = 0.0;            // process CPU time of the rendering (all threads)
        double wallSeconds = 0.0;
        int steps = 0;
    };

    OfflineRender()
    {
        session.setRealtimeRendering (false);
        session.setEditor (this);
    }
    ~OfflineRender() override { session.setEditor (nullptr); }

    Session& getSession() noexcept { return session; }
    EditorRenderState& getRenderState() { return session.getRenderState(); }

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
        auto& arrangement = session.getArrangement();
        auto record = buildTrackAnalysis (result, arrangement.referenceFrequency, arrangement, 0);
        const double duration = (double) reader.lengthInSamples / reader.sampleRate;
        const int frameSize = record->fftSize, hop = record->hopSize;
        const double rate = record->sampleRate;
        const bool perChannel = record->channelsDiffer && reader.numChannels >= 2;
        const bool highRate = record->highRate;
        {
            const juce::ScopedLock sl (session.getDocumentLock());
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
        {
            const PlaybackAndDocumentLock locks (session);
            session.getTrackPlayers()[0] = std::move (player);
        }
        layout = { 0, perChannel, highRate };
        outputRate = reader.sampleRate;
        return true;
    }

    TrackAnalysis& analysis() { return *session.getArrangement().getSource (0); }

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
        auto& arrangement = session.getArrangement();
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
        auto& arrangement = session.getArrangement();
        const auto& player = *session.getTrackPlayers().at (0);
        const float end = (float) (player.clipEnd / player.sampleRate);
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
        session.setRealtimeRendering (realtime);
        auto& state = session.getRenderState();
        if (state.getNumEngineSets() != 1 || ! (builtLayout == layout))
        {
            state.buildEngineSets (1, layout);
            builtLayout = layout;
        }
        // The output rate, as a host's preparation gives it (no host block: standalone).
        session.preparePlayback (0, true, outputRate);
        auto& player = *session.getTrackPlayers().at (0);
        player.setOutputRate (outputRate);
        session.setPlayPosition (0, -1, 0, true, false, false);
        session.setTransportState (true);

        Result result;
        const int expected = roundHalfAwayFromZero ((double) player.clipEnd / player.sampleRate * outputRate) + 65536;
        result.audio.setSize (2, expected);
        result.audio.clear();
        int written = 0;
        const double cpu0 = processCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        while (session.isPlaying())
        {
            session.scheduleRendering();
            ++result.steps;
            const juce::ScopedLock sl (player.lock);
            const int n = std::min (player.fifo.fill, expected - written);
            if (n > 0)
                player.fifo.read (juce::AudioSourceChannelInfo (&result.audio, written, n), true);
            written += n;
        }
        session.setTransportStateValue (0);
        result.cpuSeconds = processCpuSeconds() - cpu0;
        result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        result.audio.setSize (2, std::min (written, roundHalfAwayFromZero ((double) player.clipEnd / player.sampleRate * outputRate)),
                              true);
        return result;
    }

    double outputRate = 44100.0;

private:
    // SessionEditor: nothing to show; the voice strips' settings are the document's own.
    void getVoiceSettings (std::vector<VoiceSettings>& out) const override { out = voices; }
    void showPlayPosition (float) override {}

    Session session;
    EngineSetLayout layout, builtLayout { -1, false, false };
    std::vector<VoiceSettings> voices;
};

} // namespace harlune::tools
