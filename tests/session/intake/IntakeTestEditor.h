#pragma once

#include "session/intake/TrackSourceIntake.h"

#include "FakeIntakeViews.h"
#include "analysis/MemoryAudioReader.h"
#include "analysis/PitchTrackTask.h"
#include "model/FakeDocumentEditor.h"

#include <algorithm>
#include <thread>

namespace harlune::test
{

/** True when another thread cannot take the lock right now (it is held, here or elsewhere). */
inline bool isLockHeld (juce::CriticalSection& lock)
{
    bool taken = false;
    std::thread probe ([&] {
        taken = lock.tryEnter();
        if (taken)
            lock.exit();
    });
    probe.join();
    return ! taken;
}

/** The editor shell's part in the intake: it owns the document and the intake's state, hands its
    intake call to processTrackSource and, bound to a host track, hands the registry back its
    records when it goes. Every time the intake takes the track players' locks it notes which
    editor locks were held and which record source 0 had. */
class IntakeTestEditor : public AnalysisEditor, public TrackSourceIntakeEditor, public ClipBuildingEditor
{
public:
    explicit IntakeTestEditor (HostTrackBinding* hostTrack = nullptr) : binding (hostTrack)
    {
        document.hostBound = binding != nullptr;
        panel.onArrangementChanged = [this] { arrangementChangedWithPlayersLocked |= playersLocked; };
    }

    // AnalysisEditor
    bool isWaitingForSource (const juce::String& key) const override
    {
        return std::any_of (pending.begin(), pending.end(), [&] (const PendingTrackSource& p) { return p.sourceKey == key; });
    }
    void processTrackSource() override
    {
        TrackSourceIntakeContext context { sources, clipState, *this, *this, pending };
        harlune::processTrackSource (context);
        ++intakes;
    }

    // TrackSourceIntakeEditor
    AnalysisEditor& getAnalysisEditor() override { return *this; }
    HostTrackBinding* getHostTrackBinding() override { return binding; }
    void sourcesTakenIn() override {}
    void keepReader (std::unique_ptr<juce::AudioFormatReader> reader) override { readers.push_back (std::move (reader)); }

    struct PlayerLocking
    {
        bool locking;                 // true when taken, false when released
        bool playbackLockHeld;
        bool documentLockHeld;
        const TrackAnalysis* sourceZero;
    };

    void lockTrackPlayers() override { notePlayerLocking (true); playersLocked = true; }
    void unlockTrackPlayers() override { notePlayerLocking (false); playersLocked = false; }

    // ClipBuildingEditor
    juce::CriticalSection& getPlaybackLock() override { return playbackLock; }
    juce::CriticalSection& getDocumentLock() override { return document.getDocumentLock(); }
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const override { return ranges; }
    void coverRange (float, float) override {}
    void syncTrackPlayer (int32_t) override {}
    void copyTrackPlayer (int32_t, int32_t) override {}
    void updateAllClips() override {}
    void createTrackPlayer (int32_t id, const AudioSourceEntry& entry, const TrackAnalysis&) override
    {
        playerReaders[id] = entry.reader;
    }
    void resetStandalonePlayback() override {}
    void prepareTrackRendering() override {}
    void clipsBuilt() override {}

    void openFile (const juce::String& path, std::vector<float> samples, double rate = 44100.0)
    {
        PitchTrackResult request;
        request.reader = new MemoryAudioReader ({ std::move (samples) }, rate);
        request.sourceKey = path;
        request.editor = this;
        pending.push_back ({ 0, {}, path });
        PitchTrackTask::queueAnalysis (request);
        PitchTrackTask::startPendingJobs();
    }

    HostTrackBinding* const binding;
    FakeDocumentEditor document;

private:
    /** Declared before the document so that it runs after the document is gone. */
    struct RegistryRelease
    {
        const void* editor;
        ~RegistryRelease()
        {
            if (auto* registry = AnalysisResultRegistry::getInstance())
                registry->releaseEditor (editor);
        }
    } registryRelease { this };

    void notePlayerLocking (bool locking)
    {
        playerLockings.push_back ({ locking, isLockHeld (playbackLock), isLockHeld (document.getDocumentLock()),
                                    arrangement.getSource (0) });
    }

public:
    Arrangement arrangement { document };
    EditorSourceMaps maps;
    DetectedScales scales;
    FakeSideBar sideBar;
    FakeTrackPanel panel;
    SourceBuildingContext sources { arrangement, maps, scales, sideBar, panel, this };
    ClipBuildingState clipState { {}, &maps.sourceKeyMap };
    std::vector<PendingTrackSource> pending;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    std::map<int32_t, juce::AudioFormatReader*> playerReaders;
    juce::CriticalSection playbackLock;
    std::vector<std::pair<float, float>> ranges;
    int intakes = 0;

    std::vector<PlayerLocking> playerLockings;
    bool playersLocked = false;
    bool arrangementChangedWithPlayersLocked = false;
};

} // namespace harlune::test
