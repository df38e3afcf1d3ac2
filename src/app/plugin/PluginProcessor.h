#pragma once

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/ProcessorExtension.h"
#include "app/plugin/TrackPayload.h"
#include "app/plugin/TrackUseRecord.h"
#include "ui/editor/PluginBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>

namespace harlune
{

/** One plug-in instance: decides which track it shows and renders, owns its own track while no
    host document binds it, keeps that track in the host's project (the stored state) and takes
    the host's track name, colour, order and identifier into it.

    Split by concern: PluginProcessor.cpp (construction, host track properties, the own track,
    the editor), PluginProcessorState.cpp (the stored state), PluginProcessorAudio.cpp (the
    audio callback and the host-position bookkeeping).

    Stored state, inside one serialization container (mode word, digest, deflated payload): the
    track's document payload, its 13-byte switcher state, then, for an own track, its time map's
    tempo list (model/TempoListStream.h) and its number (InstanceNumberStream.h).

    Track numbers: the framework's wrapper gives no order index, so an own track numbers itself
    when it is made (one more than the largest number among its document's own tracks) and keeps
    that number in its stored state. A stored number is taken back on reload; when another track
    holds it only because it was numbered before its own state arrived, the two exchange numbers,
    and when another track's stored state gave it the same number (a copied instance), the new
    track keeps the number it was given.

    Threads:
    - message thread: construction, destruction, createEditor, ensureOwnTrack,
      updateTrackProperties, prepareToPlay (construction, destruction and createEditor called on
      another thread run under the message manager's lock: MessageThreadScope.h);
    - the host's audio thread: processBlock (no allocation, no I/O, no waiting: the range and
      document locks are only tried, the time map's first fill is posted to the registry). It
      plays each track's session; its editor serves only as the key of the track's records;
    - the state calls run on whichever thread the host uses; the editor's document is read and
      written only as the message thread. getStateInformation runs under the message manager's
      lock; state given off the message thread (or before the own track exists) is kept and
      applied by the timer, and until then getStateInformation hands the kept bytes back
      unchanged. */
class PluginProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override { return "Harlune"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void setNonRealtime (bool offline) noexcept override { AudioProcessor::setNonRealtime (offline); }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The host document bound the instance (message thread). */
    void didBindToARA();

    /** The host's track properties as this build knows them; the framework's wrapper gives name
        and colour only, the rest keep "not given". */
    struct HostTrackProperties
    {
        juce::String name;              // empty: not given
        juce::uint32 colour = 0;        // alpha 0: not given
        int32_t orderIndex = -1;        // -1: not given
        juce::String identifier;        // empty: not given
    };
    void applyTrackProperties (const HostTrackProperties& properties);

    /** Makes the own track (message thread only; nothing elsewhere, with a host document or when
        it exists) and applies the stored host properties and any state kept for it. */
    void ensureOwnTrack();

    PluginBase* getOwnTrack() const noexcept { return ownTrack.get(); }
    ProcessorExtension& getExtension() noexcept { return extension; }
    HostKind getHostKind() const noexcept { return hostKind; }
    bool isLogicHost() const noexcept { return hostKind == HostKind::logicPro || hostKind == HostKind::garageBand; }
    /** Message thread: the editor's record, made when missing. The audio thread only finds. */
    TrackUseRecord& getTrackUseRecord (MainComponent& editor);
    TrackUseRecord* findTrackUseRecord (MainComponent& editor) noexcept;

    /** The host's position as processBlock reads it. */
    struct HostPosition
    {
        double tempo = 120.0;
        int32_t numerator = 4, denominator = 4;
        int64_t samplePosition = 0;     // clamped to 0 or more
        int64_t rawSamplePosition = 0;  // negative during a pre-roll
        double time = 0.0, quarters = 0.0, loopStart = 0.0, loopEnd = 0.0;
        bool looping = false, playing = false;
        /** The block is reported at sample 0 but its musical position lies before 0: a pre-roll
            block whose sample position the VST3 wrapper clamped. How much of it lies before 0 is
            known only from the next block's position. */
        bool startsBeforeZero = false;
    };
    /** The play head's position, with the defaults for what it leaves out. The framework's VST3
        wrapper clamps the host's sample position (and the time in seconds) at 0, so the raw
        position is the clamped one there; its musical position is passed unclamped, and a
        negative one at sample 0 marks a pre-roll block (startsBeforeZero). */
    HostPosition readHostPosition();

    /** The own-track block (processBlock without a host document) for a given position. */
    void processOwnTrack (juce::AudioBuffer<float>& buffer, const HostPosition& position);
    /** The host-position bookkeeping of one block for an editor. */
    void renderTrackRegion (int numSamples, const HostPosition& position, MainComponent& editor);
    /** Whether the host's position jumped since the track use's last block: it lies more than the
        tolerance from where that block ended, and the host moved or plays. A jump past 0 ends a
        take the editor is recording (in Logic only a jump backwards). Audio thread. */
    bool hostPositionJumped (const TrackUseRecord& use, const HostPosition& position, Session& session) const;

    /** Whether a player asks for the host's position: while it is not placed, unless a request
        is already pending. A placed player that follows the host is left alone: it is moved only
        when the host jumps. Caller holds the player's lock. Audio thread. */
    static bool needsHostPosition (const TrackPlayer& player) noexcept;
    /** Where a placed player that waits before its clip is placed again, in output samples; -1
        when it stays. A player placed before its clip (playback started before a take) is left
        out by the render step until it comes within a host block of the clip, so it is placed
        there once the host has come within a quarter of a second of that point: the render
        step then queues the clip's first blocks before the host reaches them. A host already
        past that point takes the player to its own position. Caller holds the player's lock.
        Audio thread. */
    static int32_t placeBeforeClip (const TrackPlayer& player, int64_t hostPosition, double outputRate,
                                    int hostBlock) noexcept;

    //==============================================================================================
    // A host document's blocks (PluginProcessorHostPlayback.cpp; audio thread)

    /** One block of a bound instance for a given position: the playback renderer's regions into
        the cleared buffer (by sequence, through their tracks), then the editor renderer's tracks
        follow the host's time, cycle, tempo and transport and play the edit preview. */
    void processHostDocument (juce::AudioBuffer<float>& buffer, const HostPosition& position);
    /** The track of the renderer's first sequence, else of its first region's sequence; null
        without either. Only while the reader holds the track map's read side. */
    ARATrack* findTrackForRegion (const ARADocumentController::TrackMapReader& tracks,
                                  const ARAEditorRenderer& renderer) const;
    /** The track of the first region's sequence; null for an empty list. */
    ARATrack* findTrackForRegions (const ARADocumentController::TrackMapReader& tracks,
                                   HostPlaybackRegion* const* first, HostPlaybackRegion* const* last) const;

    double getPreparedSampleRate() const noexcept { return preparedRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    //==============================================================================================
    // Bound to a host document (PluginProcessorHostDocument.cpp; message thread)

    /** The track whose editor a new window shows: the editor renderer's track, else with only an
        editor view the document's first track or its placeholder; null without either role. */
    PluginBase* findHostDocumentTrackToShow();
    /** The editor renderer's track, which the stored state belongs to: the track of its first
        region sequence, else of its first playback region's sequence, else the controller's
        provisional track for it (made when there is none); null without renderer. */
    PluginBase* findHostDocumentStateTrack();

private:
    friend struct PluginProcessorProbe;

    void timerCallback() override;
    /** Step 4 of the own-track block: players that are not placed ask for the host's position,
        and while the host plays, players that wait before their clip are placed ahead of it as
        it nears them (a stopped editor would take the request on the audio thread itself). */
    void resynchronisePlayers (Session& session, const HostPosition& position);
    void applyStoredProperties (PluginBase& track);
    /** The largest order index among the tracks of the registered editors; -1 when none has one. */
    static int32_t largestRegisteredOrderIndex();
    /** The own tracks of the registered editors under the document key. */
    static std::vector<PluginBase*> ownTracksOfDocument (uint64_t documentKey);
    /** A track that the host gives no number numbers itself. */
    static void numberOwnTrack (PluginBase& track);
    /** The number from the track's stored state (see the class comment). */
    static void takeStoredNumber (PluginBase& track, int32_t number);
    /** The track's views show its new colour, and every editor's reference tracks follow. */
    static void announceColourChange (PluginBase& track);
    static void updateEveryReferenceTrack();
    void applyState (const void* data, size_t size);
    /** Stored state that could not be read: the track's flags and the editor's message flags. */
    static void markUnreadState (PluginBase& track, bool damaged, bool newer);
    void applyPendingState();
    bool writeState (juce::OutputStream& out);
    void prepareHostDocumentTracks (int blockSize, double sampleRate);
    void writeHostDocumentState (juce::MemoryBlock& destination);
    void readHostDocumentState (const void* data, size_t size);

    /** The block's host time, loop range, tempo and signature into the track (audio thread; a
        tempo or signature the host leaves out keeps the last one). */
    static void storeHostPosition (PluginBase& track, const HostPosition& position);

    // A host document's blocks (PluginProcessorHostPlayback.cpp)
    void renderPlaybackRegions (juce::AudioBuffer<float>& buffer, const HostPosition& position,
                                const ARADocumentController::TrackMapReader& tracks);
    void followEditorRenderer (juce::AudioBuffer<float>& buffer, const HostPosition& position,
                               const ARADocumentController::TrackMapReader& tracks);
    void followHostOnTrack (ARATrack& track, juce::AudioBuffer<float>& buffer, const HostPosition& position,
                            bool rendererHasSequences);
    /** The host-position bookkeeping of one block's regions of an editor. */
    void renderHostRegions (int numSamples, const HostPosition& position, MainComponent& editor,
                            const uint64_t* regionKeys, int numKeys);
    /** The editor's record among the host document's, made in a free slot when it has none; a
        slot whose editor has gone is free again. Null when every slot is held by a live editor
        (then its blocks keep no bookkeeping). */
    TrackUseRecord* findHostTrackUse (const MainComponent& editor) noexcept;

    const HostKind hostKind;
    ProcessorExtension extension;
    std::unique_ptr<PluginBase> ownTrack;
    std::atomic<PluginBase*> audioTrack { nullptr };   // the own track as the audio thread sees it
    // Set by prepareToPlay on the host's thread; read by the audio thread and the timer.
    std::atomic<double> preparedRate { 44100.0 };
    std::atomic<int> preparedBlockSize { 1024 };
    std::map<MainComponent*, TrackUseRecord> trackUses;
    // The host document's track-use records: touched only by the audio callback.
    std::array<std::pair<const MainComponent*, TrackUseRecord>, 32> hostTrackUses {};
    int numHostTrackUses = 0;

    HostTrackProperties stored;
    juce::AudioBuffer<float> scratch;
    TrackPayload payload;

    // Serialises the state calls with the own track's making (never taken by the audio thread);
    // guards the state given off the message thread or before the own track existed, which the
    // timer applies.
    juce::CriticalSection stateLock;
    juce::MemoryBlock pendingState;
    bool hasPendingState = false;
    std::atomic<bool> timeMapPosted { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace harlune
