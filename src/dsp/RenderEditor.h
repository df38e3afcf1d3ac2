#pragma once

#include "foundation/ProcessingClient.h"
#include "model/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace harlune
{

class Arrangement;
class EditorRenderState;
class TrackPlayer;

/** The cycle range of the editor's time bar, in seconds; a negative start means no cycle. */
struct CycleRange
{
    bool on = false;
    float start = -1.0f;
    float end = -1.0f;
};

/** The document's background track as the render step mixes it: its source (null until a
    background file is opened), the source's channel count, the track panel's balance
    (-100 .. 100) and the side bar's background pan (-100 .. 100). */
struct BackgroundMix
{
    juce::PositionableAudioSource* source = nullptr;
    int numChannels = 0;
    float balance = 0.0f;
    float pan = 0.0f;
};

/** The diagnostic sounds added to rendered blocks ("Play Synth Sound", "Play Click Sound"). */
struct ReferenceSoundSwitches
{
    bool synth = false;
    bool click = false;
};

/** What the rendering of one document needs of the editor that owns it: the document with its
    locks and track players, the editor's render state, the output and host bindings, the
    side bar's and voice strips' values, and play positioning. The editor implements it; its
    ProcessingClient::scheduleRendering runs the render step (harlune::scheduleRendering) on
    itself, and the rendering-on flag is ProcessingClient::isPlaying.

    Threads: every call is made by the thread that renders the document, one at a time: a
    processing thread inside the render step (holding the document lock) or the export thread
    while playback and the render step are stopped. The value getters must therefore answer
    from values the message thread mirrors for them (atomics or copies taken under the document
    lock), never by touching components. setPlayPosition and moveRenderPositions take the
    document lock again (it is recursive) and the track locks. */
class RenderEditor : public ProcessingClient
{
public:
    ~RenderEditor() override = default;

    // The document.
    virtual juce::CriticalSection& getDocumentLock() = 0;
    virtual Arrangement& getArrangement() = 0;
    /** Track id -> player, in ascending id order. */
    virtual std::map<int32_t, std::unique_ptr<TrackPlayer>>& getTrackPlayers() = 0;
    /** Engine sets, job counters, completion events and scratch of this editor's rendering. */
    virtual EditorRenderState& getRenderState() = 0;

    // Output and bindings.
    virtual double getOutputSampleRate() const = 0;
    /** The host's block length in output samples; 0 in the standalone program. */
    virtual int getHostBlockLength() const = 0;
    /** Set in the standalone program and while a plug-in host plays in real time. */
    virtual bool isRealtimeRendering() const = 0;
    /** Set in the plug-ins, where the host's transport moves the play position. */
    virtual bool isHostDriven() const = 0;
    /** True in the standalone program (the editor has a standalone host object). */
    virtual bool hasStandaloneHost() const = 0;
    /** True when the output has more than one channel (always in the standalone program). */
    virtual bool isStereoOutput() const = 0;
    /** The transport state: true while playing. */
    virtual bool isTransportPlaying() const = 0;
    virtual CycleRange getCycleRange() const = 0;

    // Side bar, voice strips and menus.
    virtual float getMainVoicePitch() const = 0;    // semitones
    virtual float getFormantShift() const = 0;      // semitones
    virtual float getVolumePercent() const = 0;     // percent
    virtual float getMainVoicePan() const = 0;      // -100 .. 100
    /** Fills voices with a fresh copy of every voice strip's settings, in strip order. */
    virtual void getVoiceSettings (std::vector<VoiceSettings>& voices) const = 0;
    virtual BackgroundMix getBackgroundTrack() = 0;
    virtual ReferenceSoundSwitches getReferenceSounds() const = 0;

    // Positioning.
    /** Moves a region's track, one track or every track (trackId -1) to a position in output
        samples: for each, setTrackPlayPosition with the track's clip, and the background track
        to the same position when no single track is meant. */
    virtual void setPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position, bool reset, bool fade,
                                  bool updateDisplay) = 0;
    /** setPlayPosition (0, -1, max (0, round (seconds x output rate)), no reset, fade while
        playing, no display update). */
    virtual void moveRenderPositions (float seconds) = 0;
};

} // namespace harlune
