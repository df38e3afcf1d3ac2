// A project record gathered from the editor for saving, and a read record applied to it: the
// track players and bindings, the model (editor/project/ArrangementRecord), and the panels
// through their narrow interfaces.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/project/ArrangementRecord.h"

#include <cmath>

namespace harlune
{

namespace
{
    constexpr int32_t mainControlKinds[] { editMainPitchShift, editMainFormantShift, editMainVolume, editMainPan };

    /** A stored player record that a player can be made from: the file is outside input, and a
        frame size or rate of 0 (or one the player's buffers cannot hold) would make a player that
        divides by zero or allocates by the promise. */
    bool isUsablePlayerRecord (const ProjectPlayerRecord& p)
    {
        return p.frameSize > 0 && p.frameSize <= TrackPlayer::bufferLength && p.hopSize > 0 && p.hopSize <= p.frameSize
               && std::isfinite (p.sampleRate) && p.sampleRate > 0.0 && p.sampleRate <= AudioFileOpener::maximumSampleRate;
    }

    ProjectPlayerRecord recordOf (const TrackPlayer& p)
    {
        return { p.frameSize, p.hopSize, p.sampleRate, p.sourceId, p.clipStart, p.clipEnd, p.sourceOffset,
                 p.nextClipPosition, p.leadIn, p.tailLength, p.fadeInAtStart, p.fadeOutAtEnd, p.sourceFlag };
    }

    std::unique_ptr<TrackPlayer> playerOf (const ProjectTrack& track, juce::AudioFormatReader* reader, double outputRate)
    {
        const auto& r = track.player;
        auto player = std::make_unique<TrackPlayer> (r.frameSize, r.hopSize, reader, false, r.sampleRate);
        player->setOutputRate (outputRate);
        player->sourceId = r.sourceId;
        player->clipStart = r.clipStart;
        player->clipEnd = r.clipEnd;
        player->sourceOffset = r.sourceOffset;
        player->nextClipPosition = r.nextClipPosition;
        player->leadIn = r.leadIn;
        player->tailLength = r.tailLength;
        player->fadeInAtStart = r.fadeInAtStart;
        player->fadeOutAtEnd = r.fadeOutAtEnd;
        player->sourceFlag = r.sourceFlag;
        player->audioPath = track.path;
        return player;
    }

    VoiceSettings settingsOf (const ProjectVoiceRecord& v)
    {
        return { v.volume, v.pan, v.pitch, v.formants, v.phase, v.solo, v.mute };
    }

    ProjectVoiceRecord recordOf (const VoiceSettings& v)
    {
        return { v.volume, v.pan, v.pitch, v.formant, v.phase, v.solo, v.mute };
    }
}

std::unique_ptr<ProjectRecord> MainComponent::gatherProjectRecord()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto record = std::make_unique<ProjectRecord>();
    auto& r = *record;
    r.documentId = documentId;
    r.outputSampleRate = getOutputSampleRate();
    r.sourceAudioPath = sourceAudioPath;
    const auto intake = session.getIntakeRecord();

    // A document bound to a host document writes the track section, the analyses and the clips
    // empty: the host keeps them.
    if (! session.isHostBound())
    {
        for (const auto& [id, player] : session.getTrackPlayers())
        {
            const juce::ScopedLock sl (player->lock);
            r.trackSection.tracks.push_back ({ id, player->audioPath, recordOf (*player) });
        }
        for (const auto& [id, binding] : trackSourceBindings)
            r.trackSection.sourceBindings.emplace_back (id, binding.second);
        for (const auto& [key, id] : keyTracks)
            r.trackSection.keyTracks.emplace_back (key, id);
        r.trackSection.regionTrackIds = intake.regionClipIds;
    }

    for (const auto& [start, end] : getProcessingRegions())
    {
        r.processingRegions.push_back (start);
        r.processingRegions.push_back (end);
    }

    const bool drawingPending = trackPanel->editMode == TrackPanel::pitchDrawingMode && ! trackPanel->pitchDrawPoints.empty();
    gatherArrangement (session.getArrangement(), r, drawingPending);
    if (session.isHostBound())
    {
        r.analyses.clear();
        r.clips.clear();
    }

    gatherPanelState (r);
    r.lastAnalysisValue = intake.hopPhase;
    r.voiceCount = (int32_t) r.voices.size();
    r.trackBuilderRan = intake.clipsShown;
    r.detectedRoot = intake.detectedScales.root;
    r.detectedScaleIndex = intake.detectedScales.scaleIndex;
    r.detectedScales = intake.detectedScales.candidates;
    return record;
}

void MainComponent::gatherPanelState (ProjectRecord& r)
{
    const auto view = trackPanel->getViewState();
    r.horizontalZoom = view.horizontalZoom;
    r.amplitudeZoom = view.amplitudeZoom;
    r.verticalZoom = view.verticalZoom;
    r.viewX = view.x;
    r.viewY = view.y;
    r.initialVerticalZoomDone = initialVerticalZoomDone;

    const auto side = sideBar->getProjectState();
    r.beatsOn = side.beatsOn;
    r.useHostTempo = side.useHostTempo;
    r.beatText = side.beatText;
    r.bpmText = side.bpmText;
    r.gridId = side.gridId;
    r.chromaticOn = side.chromaticOn;
    r.refFreqText = side.refFreqText;
    r.scaleNoteId = side.scaleNoteId;
    r.scaleId = side.scaleId;
    r.doubleClickSnapId = side.doubleClickSnapId;
    r.midiPath = side.midiPath;
    r.midiTempo = side.midiTempo;
    r.midiNumerator = side.midiNumerator;
    r.midiDenominator = side.midiDenominator;
    r.midiTracks = side.midiTracks;
    r.midiTrackId = side.midiTrackId;
    r.showMidiReference = side.showMidiReference;
    r.midiTranspose = side.midiTranspose;

    // The values the render step reads are the side bar's current ones.
    r.mainVoicePitch = getMainVoicePitch();
    r.mainVoiceFormant = getFormantShift();
    r.mainVoiceVolume = getVolumePercent();
    r.mainVoicePan = getMainVoicePan();

    const auto bar = controlBar->getProjectState();
    r.cycleOn = bar.cycleOn;
    r.linkPlaybackOn = bar.linkPlaybackOn;
    r.noteModeOn = bar.noteModeOn;
    r.volume = bar.volume;
    r.colourRelativeToNote = bar.colourRelativeToNote;

    r.voices.clear();
    for (int v = 0; v < harmonyPane->getNumVoices(); ++v)
        r.voices.push_back (recordOf (harmonyPane->getVoiceSettings (v)));
}

bool MainComponent::applyProjectRecord (ProjectRecord& record, HostSourceTable& sources)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // record.outputSampleRate is not applied: the device (or the host) sets the output rate, and
    // a stored rate in its place would play every track at the wrong speed.
    sourceAudioPath = record.sourceAudioPath;

    std::vector<TrackPath> paths;
    for (const auto& track : record.trackSection.tracks)
        paths.push_back ({ track.trackId, track.path });
    const auto missing = collectMissingSourceTracks (paths);
    setMissingTransferFilesFlag (! missing.empty());

    // Every player is made before anything of the editor changes, so a load that fails here
    // leaves the editor as it was (the standalone caller then empties it).
    TrackData loaded;
    std::map<int32_t, juce::AudioFormatReader*> loadedReaders;
    const double outputRate = getOutputSampleRate();
    for (const auto& track : record.trackSection.tracks)
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (sources.empty() && sourceAudioPath.isNotEmpty())
        {
            reader = askForMissingSourceFile (*this, isStandalone(), false);
            setMissingSourceFileFlag (reader == nullptr);
        }
        const bool isMissing = missing.count (track.trackId) != 0;
        if (! isMissing && track.path.isNotEmpty())
            reader = openAudioFile (juce::File (track.path));
        if ((isStandalone() && reader == nullptr) || ! isUsablePlayerRecord (track.player))
            return false;

        auto player = playerOf (track, reader.get(), outputRate);
        if (reader != nullptr)
        {
            loadedReaders[track.trackId] = reader.get();
            loaded.readers.push_back (std::move (reader));
        }
        (isMissing ? loaded.parkedTracks : loaded.tracks)[track.trackId] = std::move (player);
    }

    std::map<int32_t, std::pair<uint64_t, juce::String>> bindings;
    for (const auto& [trackId, key] : record.trackSection.sourceBindings)
        bindings[trackId] = { sources.emplace (key, 0).first->second, key };

    {
        const PlaybackAndDocumentLock locks (*this);
        session.swapTrackData (loaded, std::move (loadedReaders));
        applyToArrangement (record, session.getArrangement(), missing);
    }
    loaded.clear();   // the players and readers this load replaced, after the locks

    trackSourceBindings = std::move (bindings);
    keyTracks.clear();
    for (const auto& [key, id] : record.trackSection.keyTracks)
        keyTracks[key] = id;
    // The region keys are not stored: every track goes under key 0, and the first one stays.
    session.restoreIntakeRecord ({ record.trackSection.regionTrackIds, record.lastAnalysisValue, record.trackBuilderRan,
                                   { record.detectedRoot, record.detectedScaleIndex, record.detectedScales } });

    std::vector<std::pair<float, float>> regions;
    for (size_t i = 0; i + 1 < record.processingRegions.size(); i += 2)
        regions.emplace_back (record.processingRegions[i], record.processingRegions[i + 1]);
    setRangeList (regions);

    documentId = record.documentId;
    documentLoaded = true;
    applyPanelState (record);

    prepareTrackRendering();
    setPlayPosition (0, -1, 0, true, false, true);
    trackPanel->arrangementChanged (false, false, false);
    trackPanel->updateSize();
    trackPanel->setViewState ({ record.horizontalZoom, record.amplitudeZoom, record.verticalZoom, record.viewX, record.viewY });
    return true;
}

void MainComponent::applyPanelState (const ProjectRecord& r)
{
    session.getArrangement().colourRelativeToNote = r.colourRelativeToNote;
    initialVerticalZoomDone = r.initialVerticalZoomDone;

    if (! r.detectedScales.empty())
        sideBar->enableDetectedScalesButton();
    sideBar->setProjectState ({ r.beatsOn, r.useHostTempo, r.beatText, r.bpmText, r.gridId, r.chromaticOn, r.refFreqText,
                                r.scaleNoteId, r.scaleId, r.doubleClickSnapId, r.midiPath, r.midiTempo, r.midiNumerator,
                                r.midiDenominator, r.midiTracks, r.midiTrackId, r.showMidiReference, r.midiTranspose });
    const float mainValues[] { r.mainVoicePitch, r.mainVoiceFormant, r.mainVoiceVolume, r.mainVoicePan };
    for (size_t k = 0; k < std::size (mainControlKinds); ++k)
    {
        sideBar->setMainControl (mainControlKinds[k], mainValues[k]);
        setMainControlValue (mainControlKinds[k], mainValues[k]);
    }

    controlBar->setProjectState ({ r.cycleOn, r.linkPlaybackOn, r.noteModeOn, r.volume, r.colourRelativeToNote });

    while (harmonyPane->getNumVoices() > 0)
        harmonyPane->removeLastVoice();
    for (const auto& v : r.voices)
    {
        harmonyPane->addVoice (0);
        harmonyPane->setVoiceSettings (harmonyPane->getNumVoices() - 1, settingsOf (v));
    }
    // Field 40 is written as the number of voices; the strips are what the count describes (the
    // render step reads the strips themselves).
    session.setHarmonyVoiceCount (harmonyPane->getNumVoices());
}

} // namespace harlune
