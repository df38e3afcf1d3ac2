#pragma once

// The set-up of the benchmarks that play rendered edits: a reader analysed into the editor's
// document as one source under one clip, its track player, and four harmony voices over the
// whole source (or fewer).

#include "analysis/PitchTrackPipeline.h"
#include "session/intake/SourceRecordBuilding.h"
#include "ui/editor/MainComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace harlune::bench
{

/** Analyses the reader (which the editor keeps) into track 0 with the first `voices` of four
    voices at +4, +7, -5 and +12 semitones, and prepares the rendering. False, with the reason,
    when the analysis fails; duration is the source's length in seconds. */
inline bool loadAnalysedTrackWithVoices (MainComponent& editor, juce::AudioFormatReader* reader, juce::String& why,
                                         double& duration, int voices = 4)
{
    editor.keepReader (std::unique_ptr<juce::AudioFormatReader> (reader));

    PitchTrackResult result;
    result.reader = reader;
    struct NoControl final : PitchAnalysisControl
    {
        bool shouldStop() override { return false; }
        void setProgress (double) override {}
    } control;
    if (runPitchAnalysis (result, control, why) != PitchAnalysisStatus::completed)
        return false;

    auto& doc = editor.getArrangement();
    auto record = buildTrackAnalysis (result, doc.referenceFrequency, doc, 0);
    duration = (double) reader->lengthInSamples / reader->sampleRate;
    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        doc.insertSource (0, std::move (record));
        doc.addClip (0, std::make_unique<Clip> (doc, 0, 0.0, duration, 0.0, 1.0, "Clip 1"));
        doc.updateClips();
        doc.harmonyRanges = { { { 0.0f, (float) duration } } };
        doc.workingHarmonyRanges = doc.harmonyRanges;
    }
    AudioSourceEntry entry;
    entry.reader = reader;
    editor.createTrackPlayer (0, entry, *doc.getSource (0));

    static constexpr float intervals[] = { 4.0f, 7.0f, -5.0f, 12.0f };
    auto& pane = editor.getHarmonyPane();
    for (int k = 0; k < voices; ++k)
    {
        VoiceSettings voice;
        voice.pitch = intervals[k];
        pane.addVoice (0);
        pane.setVoiceSettings (k, voice);
    }
    editor.setHarmonyVoiceCount (voices);
    editor.prepareTrackRendering();
    return true;
}

} // namespace harlune::bench
