#pragma once

#include "platform/HostKind.h"
#include "session/DocumentChanges.h"
#include "ui/editor/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <cstdint>

namespace harlune
{

/** The per-track object of the plug-ins: owns the track's editor with its command manager and
    keeps what the host tells about the track (loop range, tempo and time signature, the host
    track's name and colour, the key of the track's time map). The fields the plug-in's state and
    audio code fill are plain members; the ARA track derives from it.

    Threads: constructed and destroyed on the message thread. setHostCycle runs on the audio
    thread (the host's loop range) and on the message thread (the editor registry's timer); the
    two writers store the converted range as one whole under a spin lock that is held only to
    copy it, so a reader never sees half of an update. The conversion itself reads the time-map
    registry under its read lock and allocates nothing. The change notices to the host
    (PluginDocumentChanges) are sent on the message thread. */
class PluginBase : public PluginDocumentChanges
{
public:
    PluginBase (juce::AudioProcessor* owningProcessor, juce::PropertiesFile* settingsFile);
    virtual ~PluginBase();

    /** The converted cycle: seconds and samples of the editor's sample rate. */
    struct Cycle
    {
        double hostStart = 0.0, hostEnd = 0.0;   // quarter notes, as last given
        bool hostOn = false;
        float start = 0.0f, end = 0.0f;          // seconds
        int32_t startSample = 0, endSample = 0;
    };

    /** The host's loop range in quarters and its flag: converted to seconds and samples unless the
        three values equal the stored ones; a converted end before its start keeps the previous
        range, but the quarters and flag are stored and the changed flag is raised either way. */
    virtual void setHostCycle (bool cycleOn, double startQuarters, double endQuarters);
    /** The editor registry's timer: forget the stored quarters, so that the same values convert
        again after the time map changed. */
    void forgetHostCycle();
    Cycle getCycle() const;
    /** Exchanges the changed flag for false (the registry's timer, before it reads the range). */
    bool takeCycleChanged() noexcept { return cycleChanged.exchange (false); }

    // PluginDocumentChanges: a track without a host document tells its processor's host that
    // what the plug-in stores changed, so that the host marks its project modified.
    bool isStandaloneWrapper() const override;
    juce::AudioProcessorParameter* getChangeMarker() override { return nullptr; }   // the plug-in publishes none
    void rememberChangeMarker (float) override {}
    void notifyProcessorChanged() override;

    /** Every editor registered with the process except the given one updates its reference
        tracks. */
    static void notifyOtherInstances (MainComponent& editor);

    juce::ApplicationCommandManager commandManager;
    juce::PropertiesFile* const settings;
    MainComponent editor;
    juce::RecentlyOpenedFilesList recentFiles;
    int32_t isAra = 0;
    juce::AudioProcessor* processor = nullptr;

    // Written by the audio callback, read on the message thread: relaxed atomics.
    std::atomic<float> hostTime { 0.0f };
    double tempo = 120.0;
    int32_t numerator = 4, denominator = 4;
    std::atomic<double> hostTempo { 120.0 };
    std::atomic<int32_t> hostNumerator { 4 }, hostDenominator { 4 };
    juce::String hostTrackName;
    int32_t hostTrackColour = 0, hostTrackColourSecond = -1;
    juce::String hostTrackIdentifier;
    uint64_t timeMapKey = 0;
    HostKind hostKind = HostKind::other;

    //==============================================================================================
    // Host track properties and stored state (the plug-in processor's; message thread)

    /** The track's number among its document's tracks: the host's order index, or, where the host
        gives none, a number of the instance's own (ownOrderIndex) that its stored state keeps;
        -1 before either. */
    int32_t orderIndex = -1;
    /** The number is the instance's own, and whether it came from the stored state (a number
        only given out here may still be taken by a stored one, see PluginProcessor). */
    bool ownOrderIndex = false, orderIndexRestored = false;
    /** Set when stored state could not be taken; the editor shows the matching message. */
    bool damagedData = false, newerVersion = false;

    /** In Logic Pro the host's decorations are stripped first. Ignores an empty or unchanged name;
        otherwise stores it, and the track's views and every editor's reference tracks follow. */
    void setHostTrackName (const juce::String& name);
    /** Ignores an empty or unchanged identifier; otherwise stores it and moves the track to the
        identifier's key: as time-map key (the tempo list goes along when the new key's map has
        none) and as document key of the track switcher, with its switcher state carried over. */
    void setHostTrackId (const juce::String& identifier);
    /** Sets the stored host cycle again, so that its seconds follow a changed time map. */
    void applyHostCycle();
    /** The document key of a track without a host document: its time-map key. */
    uint64_t getDocumentKey() const noexcept { return timeMapKey; }
    /** Replaces the tempo list of the track's time map with a stored one (under the time-map
        registry's write lock; a key without a map gets one) and rebuilds the map. Any thread. */
    void readTempoRecords (juce::InputStream& in);
    /** One process-wide key per distinct identifier text (never 0). Any thread. */
    static uint64_t keyForTrackIdentifier (const juce::String& identifier);

protected:
    /** Seconds at a quarter-note position by the track's time map. */
    virtual double secondsForQuarter (double quarters);

private:
    mutable juce::SpinLock cycleLock;
    Cycle cycle;
    std::atomic<bool> cycleChanged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBase)
};

/** The process-wide map of live editors: an editor to the count of audio callbacks rendering it.

    Threads: add and remove on the message thread; beginUse and endUse on the audio thread,
    which only try the map's lock (a busy map counts as not live for that block) and allocate
    nothing. */
class LiveEditors
{
public:
    static void add (const MainComponent* editor);
    static void remove (const MainComponent* editor);
    static bool contains (const MainComponent* editor);
    /** Whether the editor is known to be gone: the map's lock is only tried, and a busy map
        counts as not gone. Audio thread: no waiting, no allocation. */
    static bool isKnownGone (const MainComponent* editor);
    /** Raises the editor's use count; false when it is not live (or the map is busy). */
    static bool beginUse (const MainComponent* editor);
    static void endUse (const MainComponent* editor);
    static int getUseCount (const MainComponent* editor);
};

} // namespace harlune
