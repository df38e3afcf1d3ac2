#pragma once

#include "analysis/ScaleDetection.h"
#include "model/TrackAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

/** A project file's payload as plain values, in the order the file holds them: what the project
    reader parses before anything of an editor changes, and what the writer turns into bytes.
    Gathering it from an editor and applying it to one are the editor's part; this record knows
    no component.

    Threads: a plain value; one thread at a time. */
namespace harlune
{

/** The playback state of one track, as its player keeps it. */
struct ProjectPlayerRecord
{
    int32_t frameSize = 0;
    int32_t hopSize = 0;
    double sampleRate = 0.0;
    int32_t sourceId = 0;
    int32_t clipStart = 0;
    int32_t clipEnd = 0;
    int32_t sourceOffset = 0;
    int32_t nextClipPosition = 0;   // set by the track builder with the three before it; kept as stored
    int32_t leadIn = 0;
    int32_t tailLength = 0;
    bool fadeInAtStart = false;
    bool fadeOutAtEnd = false;
    bool sourceFlag = false;        // the per-source flag the track builder copies in; kept as stored

    bool operator== (const ProjectPlayerRecord&) const = default;
};

/** One track of the track map: its id, its audio file and its player. */
struct ProjectTrack
{
    int32_t trackId = 0;
    juce::String path;
    ProjectPlayerRecord player;

    bool operator== (const ProjectTrack&) const = default;
};

/** The track section. A document bound to a host document writes every list empty, which is also
    how an editor without tracks writes it: one reader serves both. */
struct ProjectTrackSection
{
    std::vector<ProjectTrack> tracks;                              // ascending track id
    std::vector<std::pair<int32_t, juce::String>> sourceBindings;  // track id, source key
    std::vector<std::pair<juce::String, int32_t>> keyTracks;       // key, track id
    std::vector<int32_t> regionTrackIds;                           // in region-key order; the keys are not stored

    bool operator== (const ProjectTrackSection&) const = default;
};

/** A clip's stored members, in stream order. */
struct ProjectClipRecord
{
    int32_t sourceId = 0;
    double position = 0.0;
    double endTime = 0.0;
    double hostEndTime = 0.0;
    double offset = 0.0;
    double sourceEnd = 0.0;
    double rate = 1.0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    juce::String name;

    bool operator== (const ProjectClipRecord&) const = default;
};

struct ProjectMidiNote
{
    float start = 0.0f;      // seconds
    float length = 0.0f;     // seconds
    int32_t noteNumber = 0;
    float velocity = 0.0f;   // 0 to 1

    bool operator== (const ProjectMidiNote&) const = default;
};

struct ProjectMidiTrack
{
    juce::String name;
    std::vector<ProjectMidiNote> notes;

    bool operator== (const ProjectMidiTrack&) const = default;
};

/** One harmony voice strip. */
struct ProjectVoiceRecord
{
    float volume = 0.0f;    // 0 to 100
    float pan = 0.0f;       // -100 to 100
    float pitch = 0.0f;     // semitones, -12 to 12
    float formants = 0.0f;  // semitones, -12 to 12
    float phase = 0.0f;     // 0 to pi
    bool solo = false;
    bool mute = false;

    bool operator== (const ProjectVoiceRecord&) const = default;
};

struct ProjectRecord
{
    static constexpr int32_t currentVersion = 1;

    // Document and audio
    int32_t version = currentVersion;
    juce::String documentId;
    double outputSampleRate = 44100.0;
    juce::String sourceAudioPath;
    ProjectTrackSection trackSection;
    std::vector<float> processingRegions;                          // start, end, start, end, ...
    std::map<int32_t, std::unique_ptr<TrackAnalysis>> analyses;    // by source id; only those a clip uses
    std::map<int32_t, ProjectClipRecord> clips;                    // by clip id
    std::vector<std::vector<std::pair<float, float>>> harmonyTimelines;
    double tempo = 120.0;
    float referenceFrequency = 440.0f;

    // Track panel
    double horizontalZoom = 0.0;
    double amplitudeZoom = 0.0;
    double verticalZoom = 0.0;
    int32_t viewX = 0;
    int32_t viewY = 0;
    bool colourRelativeToNote = false;
    bool initialVerticalZoomDone = false;

    // Side bar
    bool beatsOn = false;            // beatsButton on, else timeButton
    bool useHostTempo = false;
    juce::String beatText;
    juce::String bpmText;
    int32_t gridId = 0;
    bool chromaticOn = false;        // chromaticButton on, else scaleButton
    juce::String refFreqText;
    int32_t scaleNoteId = 0;
    int32_t scaleId = 0;
    int32_t detectedRoot = 0;
    int32_t detectedScaleIndex = 0;
    std::vector<ScaleCandidate> detectedScales;   // best first
    int32_t doubleClickSnapId = 0;
    float mainVoicePitch = 0.0f;
    float mainVoiceFormant = 0.0f;
    float mainVoiceVolume = 0.0f;
    float mainVoicePan = 0.0f;

    // MIDI reference
    juce::String midiPath;
    double midiTempo = 0.0;
    int32_t midiNumerator = 0;
    int32_t midiDenominator = 0;
    std::vector<ProjectMidiTrack> midiTracks;
    int32_t midiTrackId = 0;
    bool showMidiReference = false;
    double midiTranspose = 0.0;

    // Control bar
    bool cycleOn = false;
    bool linkPlaybackOn = false;
    bool noteModeOn = false;         // NoteModeButton on, else LineModeButton
    double volume = 1.0;

    // Harmony voices and the analysis road
    std::vector<ProjectVoiceRecord> voices;
    int32_t lastAnalysisValue = 0;
    int32_t voiceCount = 0;          // written as the number of voices
    bool trackBuilderRan = false;
};

} // namespace harlune
