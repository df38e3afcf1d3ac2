// The document controller's renderer hooks, content hooks, timelines and the editor view, driven
// as a host drives them.

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARAInstanceBinding.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "app/plugin/PluginEditor.h"
#include "app/plugin/PluginTestSupport.h"
#include "model/Clip.h"
#include "session/SessionTestSupport.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace harlune
{
namespace
{

// Makes one channel of repeatable noise. The fixed seed gives the same samples for the same length
// in every run, and subtracting 0.5 from a value in 0 to 1 centres them around zero.
std::vector<std::vector<float>> noise (int samples)
{
    std::vector<float> values ((size_t) samples);
    juce::Random random (38);
    for (auto& v : values)
        v = random.nextFloat() - 0.5f;
    return { values };
}

/** One host document with two sequences (order 0 and 1) of one region each. */
struct HostDocument : ::testing::Test
{
    // Announces the objects to the controller in dependency order within one edit: the
    // modification needs its source, and a region needs both its modification and its sequence.
    // The two regions cover 0 to 10 s on sequence A and 10 to 20 s on sequence B.
    HostDocument()
    {
        document.edit ([&] (HostDocumentController& c)
        {
            c.addAudioSource (source);
            modification = &c.createAudioModification (source, "modification");
            for (int i = 0; i < 2; ++i)
            {
                c.addRegionSequence (*sequences[(size_t) i]);
                regions.push_back (&host.addPlaybackRegion (*modification, *sequences[(size_t) i], 10.0 * i, 10.0));
                c.addPlaybackRegion (*regions.back());
            }
        });
    }

    // The window goes first because it may still show an editor that belongs to one of the tracks.
    // The roles exist only after bindInstance, so the flag keeps a test that never bound from
    // destroying empty ones. The members follow in reverse order of declaration.
    ~HostDocument() override
    {
        if (window != nullptr)
            window.reset();
        if (bound)
            document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
    }

    // Looks the track up afresh on each call, because a renderer can replace the track of a
    // sequence during a test. The result is dereferenced unchecked, so the sequence must have a
    // track.
    ARATrack& trackOf (int i) { return *controller.findTrackForRegionSequence (sequences[(size_t) i]); }

    /** Binds the instance and, with a window, opens one on its editor renderer's provisional track. */
    void bindInstance (bool withWindow)
    {
        document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (binding); });
        bound = true;
        if (withWindow)
        {
            // The provisional track is looked up by the extension's editor renderer, so this has
            // to follow the binding.
            auto* provisional = controller.getProvisionalTrack (processor.getExtension().editorRenderer);
            window = std::make_unique<PluginEditor> (processor, &provisional->editor);
        }
    }

    /** A clip for the region in its track's editor, where the intake would have put one. */
    void giveClip (int i, int32_t clipId)
    {
        auto& editor = trackOf (i).editor;
        auto& arrangement = editor.getArrangement();
        // The clip spans the 10 s of the fixture's regions, so region 1 gives a clip from 10 to 20
        // s. The fixed length would be wrong for a region of another duration.
        arrangement.clips[clipId] = std::make_unique<Clip> (arrangement, 0, regions[(size_t) i]->startInPlaybackTime,
                                                            regions[(size_t) i]->startInPlaybackTime + 10.0, 0.0, 1.0, "clip");
        // Links the region to the clip's id in the session. A selection names a region, while the
        // panel knows clips by id, so both the clip and this link are needed.
        SessionProbe::placeRegionClip (editor.getSession(), hostObjectKey (regions[(size_t) i]), clipId);
    }

    // Passes the selection to the bound editor view as a host would, so bindInstance must have
    // run, with or without a window.
    void select (HostViewSelection selection)
    {
        document.run ([&] (HostDocumentController&) { processor.getExtension().editorView->notifySelection (selection); });
    }

    // Null without a window, so a test can compare the result directly.
    MainComponent* shown() const { return window != nullptr ? window->getShownEditor() : nullptr; }

    // The declaration order matters here: the controller takes the host, the document takes both,
    // the source and sequences come from the host, and the binding takes the processor's
    // extension. Destruction runs the other way, with the plugin fixture outliving everything
    // else.
    test::PluginFixture fixture;
    SimulatedHost host;
    ARADocumentController controller { &host, &host };
    SimulatedHostDocument document { host, controller, true };
    // The last argument withholds sample access, so adding this source starts no analysis and the
    // tests find the pool idle.
    HostAudioSource& source = host.addAudioSource ("source", 48000.0, noise (480), false);
    std::vector<HostRegionSequence*> sequences { &host.addRegionSequence ("A", 0), &host.addRegionSequence ("B", 1) };
    HostAudioModification* modification = nullptr;
    // Pointers to regions the host made; index 0 and 1 match the index of the region's sequence,
    // which giveClip relies on.
    std::vector<HostPlaybackRegion*> regions;

    PluginProcessor processor;
    ARAInstanceBinding binding { processor.getExtension() };
    HostDocumentController::InstanceRoles roles;
    bool bound = false;
    std::unique_ptr<PluginEditor> window;
};

//==================================================================================================
// The window

TEST_F (HostDocument, TracksOfTheDocumentKeepTheirOwnViewWhenTheWindowSwitchesBetweenThem)
{
    bindInstance (true);
    auto& first = trackOf (0).editor;
    auto& second = trackOf (1).editor;
    // Sets the zoom without notifying the slider's listeners. The mode is set on the control bar
    // but read back from the track panel, so the check also covers the path from the one to the
    // other.
    const auto setView = [] (MainComponent& editor, double zoom, int mode)
    {
        editor.getTrackPanel().getHorizontalZoomSlider().setValue (zoom, juce::dontSendNotification);
        editor.getControlBar().setEditMode (mode);
    };
    const auto viewOf = [] (MainComponent& editor)
    {
        return std::make_pair (editor.getTrackPanel().getHorizontalZoomSlider().getValue(), editor.getTrackPanel().editMode);
    };

    window->moveTrackToThisEditor (&first, true);
    ASSERT_EQ (shown(), &first);
    setView (first, 300.0, TrackPanel::timingMode);
    // The second editor is changed while the first is the one shown, so its view must survive
    // until it is brought up.
    setView (second, 700.0, TrackPanel::pitchAmplitudeMode);

    window->moveTrackToThisEditor (&second, true);
    ASSERT_EQ (shown(), &second);
    EXPECT_EQ (viewOf (second), std::make_pair (700.0, (int) TrackPanel::pitchAmplitudeMode));
    window->moveTrackToThisEditor (&first, true);
    EXPECT_EQ (viewOf (first), std::make_pair (300.0, (int) TrackPanel::timingMode));
}

//==================================================================================================
// Renderers

TEST_F (HostDocument, AnEditorRenderersSequenceTakesItsProvisionalTrackOrANewOne)
{
    bindInstance (false);
    auto* renderer = processor.getExtension().editorRenderer;
    // Kept only as a key for the switcher's map. The track it belongs to is replaced below, so it
    // must not be dereferenced after that.
    auto* previous = &trackOf (1).editor;

    // With a provisional track: it becomes the sequence's track; the sequence's track goes.
    auto* provisional = controller.getProvisionalTrack (renderer);
    document.run ([&] (HostDocumentController&) { renderer->addRegionSequence (*sequences[1]); });
    EXPECT_EQ (&trackOf (1), provisional);
    EXPECT_EQ (trackOf (1).getRegionSequence(), sequences[1]);
    EXPECT_EQ (fixture.switcher.tracks.count (previous), 0u);
    EXPECT_EQ (fixture.switcher.tracks.count (&provisional->editor), 1u);

    // Without one (the host adds the sequence before any window opened): a new track is bound.
    auto* before = &trackOf (0);
    document.run ([&] (HostDocumentController&) { renderer->addRegionSequence (*sequences[0]); });
    ASSERT_NE (controller.findTrackForRegionSequence (sequences[0]), nullptr);
    EXPECT_NE (&trackOf (0), before);
    EXPECT_EQ (trackOf (0).getRegionSequence(), sequences[0]);
    // Two sequences still mean two tracks: each replacement removed the track it took over from.
    EXPECT_EQ (controller.getTracks().size(), 2u);

    // A playback region whose sequence has no track changes nothing.
    auto& loose = host.addRegionSequence ("loose", 7);
    auto& region = host.addPlaybackRegion (*modification, loose, 0.0, 1.0);
    document.run ([&] (HostDocumentController&) { processor.getExtension().playbackRenderer->addPlaybackRegion (region); });
    EXPECT_EQ (controller.findTrackForRegionSequence (&loose), nullptr);
    document.run ([&] (HostDocumentController&) { processor.getExtension().playbackRenderer->removePlaybackRegion (region); });
}

TEST_F (HostDocument, TheTrackOfARendererIsThatOfItsFirstSequenceElseOfItsFirstRegion)
{
    bindInstance (false);
    auto& renderer = *processor.getExtension().editorRenderer;
    // The reader keeps its hold on the track map until the end of the test, including while the
    // document adds a region below. The lookups take the reader as an argument, so the lock is
    // asserted before the first of them.
    const ARADocumentController::TrackMapReader tracks (controller);
    ASSERT_TRUE (tracks.isLocked());
    EXPECT_EQ (processor.findTrackForRegion (tracks, renderer), nullptr);
    // The range is half open: equal pointers are an empty range and give no track, while the next
    // line's range from 1 to 2 holds just region 1.
    EXPECT_EQ (processor.findTrackForRegions (tracks, regions.data(), regions.data()), nullptr);
    EXPECT_EQ (processor.findTrackForRegions (tracks, regions.data() + 1, regions.data() + 2), &trackOf (1));

    // The renderer has no sequence at this point, so its first region decides, and that region
    // lies on sequence B.
    document.run ([&] (HostDocumentController&) { renderer.addPlaybackRegion (*regions[1]); });
    EXPECT_EQ (processor.findTrackForRegion (tracks, renderer), &trackOf (1));
}

//==================================================================================================
// Content and analysis

TEST_F (HostDocument, OnlyNotesAreOfferedAndACachedSourceHasThemAtOnce)
{
    auto& cached = host.addAudioSource ("cached", 48000.0, noise (480), true);
    // A handmade analysis in which the per-frame vectors have the same length. A hop of 375
    // samples at 48000 Hz is about 7.8 ms, so 64 frames span 0.5 s. Its single note is what the
    // event count of 1 below refers to.
    PitchTrackResult analysis;
    analysis.analysisRate = 48000.0;
    analysis.frameSize = 4096;
    analysis.hopSize = 375;
    analysis.pitch.assign (64, 32.0f);
    analysis.voiced.assign (64, true);
    analysis.frameLevel.assign (64, 0.5f);
    analysis.notes = { { 0, 40, 69.0f, true, true } };
    // Stored under the source's own id before the source is added, so the controller finds the
    // result on adding it and does not put the source among the pending ones.
    PitchTrackTask::storeRestoredResult ("cached", analysis, nullptr);

    // The starting values are the opposite of what is expected, so the checks fail if the edit
    // never assigns them.
    bool available = false, incomplete = true;
    int events = -1;
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (cached);
        // Asked inside the same edit that adds the source: the notes have to be there immediately,
        // not after the edit or a pool job.
        available = c.isAudioSourceContentAvailable (cached, HostContentType::notes);
        incomplete = c.isAudioSourceContentAnalysisIncomplete (cached, HostContentType::notes);
        events = c.createAudioSourceContentReader (cached, HostContentType::notes, std::nullopt)->getEventCount();
    });
    EXPECT_TRUE (available);
    EXPECT_FALSE (incomplete);
    EXPECT_EQ (events, 1);
    EXPECT_EQ (controller.getPendingSources().count (&cached), 0u);

    // For content other than notes there is no reader, and the analysis counts as incomplete even
    // though this source has a cached result. The grade is still reported as detected.
    for (const auto type : { HostContentType::tempoEntries, HostContentType::sheetChords })
        document.run ([&] (HostDocumentController& c)
        {
            EXPECT_FALSE (c.isAudioSourceContentAvailable (cached, type));
            EXPECT_EQ (c.createAudioSourceContentReader (cached, type, std::nullopt), nullptr);
            EXPECT_TRUE (c.isAudioSourceContentAnalysisIncomplete (cached, type));
            EXPECT_FALSE (c.isAudioModificationContentAvailable (*modification, type));
            EXPECT_EQ (c.createPlaybackRegionContentReader (*regions[0], type, std::nullopt), nullptr);
            EXPECT_EQ (c.getAudioSourceContentGrade (cached, type), HostContentGrade::detected);
        });

    document.run ([&] (HostDocumentController& c)
    {
        // No track has a source for the modification nor a clip for the region yet.
        EXPECT_FALSE (c.isAudioModificationContentAvailable (*modification, HostContentType::notes));
        EXPECT_EQ (c.createAudioModificationContentReader (*modification, HostContentType::notes, std::nullopt), nullptr);
        EXPECT_EQ (c.createPlaybackRegionContentReader (*regions[0], HostContentType::notes, std::nullopt), nullptr);

        EXPECT_EQ (c.getProcessingAlgorithmsCount(), 1);
        EXPECT_EQ (c.getProcessingAlgorithmProperties (0).persistentId, "Vocals");
        EXPECT_EQ (c.getProcessingAlgorithmProperties (0).name, "Vocals");
        EXPECT_EQ (c.getProcessingAlgorithmForAudioSource (cached), 0);
    });
}

// Follows one source through the controller's pending set and the pool's job count. Without access
// it is pending with 0 jobs; with access it has 1 job and is no longer pending; withdrawing access
// turns both back.
TEST_F (HostDocument, SampleAccessStartsStopsAndRestartsASourcesAnalysis)
{
    auto* task = PitchTrackTask::getInstance();
    ASSERT_NE (task, nullptr);

    // Without access nothing starts.
    auto& later = host.addAudioSource ("later", 48000.0, noise (48000 * 2), false);
    document.edit ([&] (HostDocumentController& c) { c.addAudioSource (later); });
    EXPECT_EQ (controller.getPendingSources().count (&later), 1u);
    EXPECT_EQ (task->getNumJobs(), 0);

    // Access starts it; withdrawing access while it runs (its reads held) cancels it and sends
    // the source back.
    host.setReadsHeld (true);
    // The host's own state changes before the controller is told, so a job started by the call
    // already finds the samples readable.
    host.setSampleAccessEnabled (later, true);
    document.run ([&] (HostDocumentController& c) { c.enableAudioSourceSamplesAccess (later, true); });
    EXPECT_EQ (controller.getPendingSources().count (&later), 0u);
    EXPECT_EQ (task->getNumJobs(), 1);
    // Waits for a first read, so that the cancellation meets a job that is running and not one
    // still queued.
    EXPECT_TRUE (test::waitFor ([&] { return host.getSampleReadCount() > 0; }));

    host.setSampleAccessEnabled (later, false);
    document.run ([&] (HostDocumentController& c) { c.enableAudioSourceSamplesAccess (later, false); });
    EXPECT_EQ (controller.getPendingSources().count (&later), 1u);
    // Checked without waiting: the job must be gone by the time the call that withdrew access
    // returns, and it must not leave a partial result in the cache.
    EXPECT_EQ (task->getNumJobs(), 0);
    EXPECT_FALSE (PitchTrackTask::hasCachedResult ("later"));

    // Access again: analysed to the end.
    host.setReadsHeld (false);
    host.setSampleAccessEnabled (later, true);
    document.run ([&] (HostDocumentController& c) { c.enableAudioSourceSamplesAccess (later, true); });
    EXPECT_EQ (controller.getPendingSources().count (&later), 0u);
    // The analysis ends on a pool thread, so the result is awaited here, whereas leaving the
    // pending set is visible as soon as the call returns.
    EXPECT_TRUE (test::waitFor ([&] { return PitchTrackTask::hasCachedResult ("later"); }));
}

//==================================================================================================
// Timelines

TEST_F (HostDocument, ATracksCycleFollowsItsContextsTempoAndItsChanges)
{
    // Each tempo entry pairs a time in seconds with a position in quarters. Two quarters in the
    // first second make 120 a minute, and the last tempo carries on beyond the entries.
    auto& context = host.addMusicalContext ("context", std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 1.0, 2.0 } },
                                            std::vector<HostBarSignature> { { 4, 4, 0.0 } });
    auto& sequence = host.addRegionSequence ("C", 2, &context);
    document.edit ([&] (HostDocumentController& c)
    {
        c.addMusicalContext (context);
        c.addRegionSequence (sequence);
    });
    auto& track = *controller.findTrackForRegionSequence (&sequence);

    // The cycle arrives in quarters and is kept in seconds: at 2 quarters a second, 8 to 16
    // becomes 4 to 8 s.
    track.setHostCycle (true, 8.0, 16.0);
    EXPECT_FLOAT_EQ (track.getCycle().start, 4.0f);
    EXPECT_FLOAT_EQ (track.getCycle().end, 8.0f);

    // Half the tempo: the same quarters take twice as long, without a new cycle from the host.
    host.setMusicalContextContent (context, std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 1.0, 1.0 } },
                                   std::vector<HostBarSignature> { { 4, 4, 0.0 } });
    // At 1 quarter a second the stored cycle of 8 to 16 quarters becomes 8 to 16 s. The track
    // therefore has to remember the quarters, not just the converted seconds.
    document.edit ([&] (HostDocumentController& c) { c.updateMusicalContextContent (context); });
    EXPECT_FLOAT_EQ (track.getCycle().start, 8.0f);
    EXPECT_FLOAT_EQ (track.getCycle().end, 16.0f);

    // While a timeline is rebuilt the last cycle stays; the next block converts the new one.
    {
        const juce::ScopedWriteLock busy (controller.getTimelines().getLock());
        // The call needs a thread of its own, because a JUCE read-write lock lets the thread that
        // holds the write lock read as well. The join also shows that the call does not wait for
        // the lock: if it did, the test would hang here.
        std::thread audio ([&] { track.setHostCycle (true, 4.0, 8.0); });
        audio.join();
    }
    EXPECT_FLOAT_EQ (track.getCycle().start, 8.0f);
    // The same cycle is sent again with the lock free. At 1 quarter a second, 4 quarters are now 4
    // s.
    track.setHostCycle (true, 4.0, 8.0);
    EXPECT_FLOAT_EQ (track.getCycle().start, 4.0f);

    document.edit ([&] (HostDocumentController& c)
    {
        // The sequence refers to the context, so it is removed first.
        c.removeRegionSequence (sequence);
        c.removeMusicalContext (context);
    });
    EXPECT_FALSE (controller.getTimelines().copyTiming (&context).has_value());
}

TEST_F (HostDocument, ATracksPanelTakesItsContextsBeatGridAndTheDocumentsTimelineLength)
{
    // 3/4 at 120 quarters a minute: a beat every 0.5 s, a bar every 1.5 s.
    auto& context = host.addMusicalContext ("context", std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 1.0, 2.0 } },
                                            std::vector<HostBarSignature> { { 3, 4, 0.0 } });
    auto& sequence = host.addRegionSequence ("C", 2, &context);
    document.edit ([&] (HostDocumentController& c)
    {
        c.addMusicalContext (context);
        c.addRegionSequence (sequence);
    });
    auto& track = *controller.findTrackForRegionSequence (&sequence);
    auto& panel = track.editor.getTrackPanel();
    panel.hostTempoActive = true;
    const auto grid = panel.buildBeatGrid();
    // An assertion, because the lines below index up to the third bar.
    ASSERT_GE (grid.bars.size(), 3u);
    EXPECT_FLOAT_EQ (grid.bars[1], 1.5f);
    EXPECT_FLOAT_EQ (grid.bars[2], 3.0f);
    EXPECT_FLOAT_EQ (grid.beats[1], 0.5f);

    // A track whose sequence has no context of its own takes the document's first.
    auto& first = trackOf (0).editor.getTrackPanel();
    first.hostTempoActive = true;
    // The fixture's sequences were made without a context, and this context is the only one in the
    // document, so both grids must hold identical bars.
    EXPECT_EQ (first.buildBeatGrid().bars, grid.bars);

    // The tracks share one timeline length: track 1's clip ends at 20 s.
    giveClip (1, 5);
    // Track 0 has no clip of its own, so a length beyond 20 s can only come from the clip on track
    // 1.
    trackOf (0).editor.getTrackPanel().updateTimelineLength();
    EXPECT_FLOAT_EQ (first.timelineLength, 20.0f + 0.3f + 2.0f);

    document.edit ([&] (HostDocumentController& c)
    {
        c.removeRegionSequence (sequence);
        c.removeMusicalContext (context);
    });
}

TEST_F (HostDocument, ABoundWindowAddressesItsDocumentsSwitcher)
{
    bindInstance (true);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getDocumentKey(), controller.getProjectKey());

    // The switcher button, the T key and Escape go to the document's switcher.
    window->getSwitcherButton().triggerClick();
    // A JUCE button click is posted as a message, so the switcher sees it only once the queue has
    // run. The key press below is a direct call and needs no dispatch.
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (fixture.switcher.lastKey, controller.getProjectKey());
    // Cleared so that the next check cannot pass on the key left by the button.
    fixture.switcher.lastKey = 0;
    window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (fixture.switcher.lastKey, controller.getProjectKey());
}

//==================================================================================================
// Selection

TEST_F (HostDocument, ASelectedRegionShowsItsTrackAndItsClip)
{
    bindInstance (true);
    giveClip (1, 5);
    // The three parts of a selection are its regions, its sequences and an optional time range.
    // The window starts on the provisional track, so showing track 1 is a real change.
    select ({ { regions[1] }, {}, std::nullopt });
    EXPECT_EQ (shown(), &trackOf (1).editor);
    EXPECT_EQ (trackOf (1).editor.getTrackPanel().currentClipId, 5);
    EXPECT_EQ (ARAEditorView::getLastShownSequence(), sequences[1]);
    // The registry holds the sequence's order index, not a pointer to it.
    EXPECT_EQ (AnalysisResultRegistry::getInstance()->selectedRegionSequence, 1);

    // Nothing selected: the sequence shown last comes back to a window that lost its editor.
    window->releaseShownEditor();
    select ({});
    EXPECT_EQ (shown(), &trackOf (1).editor);
}

TEST_F (HostDocument, ARangeOnOneSequenceShowsTheRegionThatCoversIt)
{
    // Two regions on sequence A, 0 to 10 s and 10 to 20 s.
    auto& second = host.addPlaybackRegion (*modification, *sequences[0], 10.0, 10.0);
    document.edit ([&] (HostDocumentController& c) { c.addPlaybackRegion (second); });
    bindInstance (true);
    regions.push_back (&second);
    giveClip (0, 1);
    auto& editor = trackOf (0).editor;
    // The second region's clip is set up by hand: its index in the list is 2, but it lies on
    // sequence 0, so giveClip would look for the wrong track.
    SessionProbe::placeRegionClip (editor.getSession(), hostObjectKey (&second), 2);
    auto& arrangement = editor.getArrangement();
    arrangement.clips[2] = std::make_unique<Clip> (arrangement, 0, 10.0, 20.0, 0.0, 1.0, "second");

    struct Case { double start, duration; int clip; };
    // The share of a region that the range overlaps decides. From 0.2 to 9.9 s covers 0.97 of the
    // first region and selects it, 10 to 19.6 s covers 0.96 of the second, but 1 to 10 s covers
    // just 0.9. From 5 to 15 s takes half of each, so neither qualifies.
    for (const auto& c : { Case { 0.2, 9.7, 1 },      // 9.7 / 10: covered
                           Case { 10.0, 9.6, 2 },     // 9.6 / 10 of the second
                           Case { 1.0, 9.0, -1 },     // 9 / 10: not enough
                           Case { 5.0, 10.0, -1 },    // straddles both equally
                           Case { 2.0, 0.0, -1 } })   // no duration
    {
        // Reset before each case, because a range that matches no region leaves the current clip
        // as it was; the third case would otherwise still see clip 2. The sequence's track is
        // shown in every case, match or not.
        editor.getTrackPanel().currentClipId = -1;
        select ({ {}, { sequences[0] }, HostContentTimeRange { c.start, c.duration } });
        EXPECT_EQ (shown(), &editor);
        EXPECT_EQ (editor.getTrackPanel().currentClipId, c.clip) << c.start << " " << c.duration;
    }
}

TEST_F (HostDocument, ASelectedSequenceSetsTheCurrentOrderIndexWithoutAWindow)
{
    bindInstance (false);
    select ({ {}, { sequences[1] }, std::nullopt });
    EXPECT_EQ (AnalysisResultRegistry::getInstance()->selectedRegionSequence, 1);
    // Sequence B was selected before, so the index has to go from 1 back to 0 here and a value
    // left over would be noticed.
    select ({ { regions[0] }, {}, std::nullopt });   // the effective sequence of a region
    EXPECT_EQ (AnalysisResultRegistry::getInstance()->selectedRegionSequence, 0);
}

} // namespace
} // namespace harlune
