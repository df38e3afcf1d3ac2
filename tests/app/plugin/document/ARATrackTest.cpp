// Host-document tracks: one per region sequence, following its name, colour and regions, taking
// over analyses, and carried across an undo of a track's removal.

#include "app/plugin/document/ARAAudioModification.h"
#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "analysis/SteadyResult.h"
#include "app/plugin/PluginTestSupport.h"
#include "support/SimulatedHostDocument.h"
#include "ui/panels/EditorControlBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace harlune
{
namespace
{

// The silent audio and the stored analysis results share this rate, so a length in seconds covers
// the same span in both.
constexpr double rate = 48000.0;
constexpr int hop = 256;   // steadyResult's hop for its default frame size

// One channel of zeros. The sample count is cut to a whole number: 1 s gives 48000 samples, 10 s
// gives 480000.
std::vector<std::vector<float>> silence (double seconds)
{
    return { std::vector<float> ((size_t) (seconds * rate), 0.0f) };
}

/** Whether the component holds a showing button with this text. */
bool showsButton (juce::Component& component, const juce::String& text)
{
    // Depth-first search. A hidden button with the right text does not end it: its own children
    // and the siblings after it are still looked at. The test for showing reads the button's own
    // visible flag, not whether its parents are shown.
    for (auto* child : component.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            if (button->isVisible())
                return true;
        if (showsButton (*child, text))
            return true;
    }
    return false;
}

// Ignores what it is bound to, so that a test can call bindInstance just for the roles it returns.
struct NoBinding final : HostBoundInstance
{
    void bindToHostDocument (HostDocumentController&, HostPlaybackRenderer*, HostEditorRenderer*, HostEditorView*) override {}
};

// Members are destroyed in reverse order: first the document, then the controller it refers to,
// then the host that the controller points at. Reordering the declarations would leave one of them
// holding a reference to an object already gone.
struct ARATrackTest : ::testing::Test
{
    // The override is set through a free function and outlives the test object. Clearing it here
    // also covers a test that an ASSERT ends early, so the next test does not run under this one's
    // host kind.
    ~ARATrackTest() override { setHostKindOverride (std::nullopt); }

    /** A source of the given length whose analysis is in the cache (one note over it). */
    HostAudioSource& analysedSource (const juce::String& id, double seconds)
    {
        auto& source = host.addAudioSource (id, rate, silence (seconds));
        // 10 s give 480000 / 256 = 1875 frames, and the one note then runs from frame 2 to frame
        // 1873. The length must leave more than four frames, or the note would be empty or
        // reversed.
        const int frames = (int) (seconds * rate / hop);
        auto result = test::steadyResult (frames, 220.0, { { 2, frames - 2, 0.0f, true, true } }, rate);
        result.sourceKey = id;
        // Stored under the source's persistent id, the same text as its source key. It has to
        // happen before a region over the source is added, so that the track finds the analysis
        // instead of waiting for one.
        PitchTrackTask::storeRestoredResult (id.toStdString(), result, &controller.getProgressReports());
        return source;
    }

    /** Source, modification, sequence and one region over the source, in one editing cycle. */
    struct Take
    {
        HostAudioSource* source = nullptr;
        HostAudioModification* modification = nullptr;
        HostPlaybackRegion* region = nullptr;
    };
    // Makes a new modification and region at each call, but adds the source and the sequence only
    // when the controller does not list them yet, so a test may have added either itself. The
    // modification's id comes from the source's, "verse" giving "verse-m", so two takes over one
    // source would share an id.
    Take addTake (HostAudioSource& source, HostRegionSequence& sequence, double start, double duration)
    {
        Take take { &source, nullptr, nullptr };
        document.edit ([&] (HostDocumentController& c)
        {
            if (std::find (c.getAudioSources().begin(), c.getAudioSources().end(), &source) == c.getAudioSources().end())
                c.addAudioSource (source);
            take.modification = &c.createAudioModification (source, source.persistentId + "-m");
            if (std::find (c.getRegionSequences().begin(), c.getRegionSequences().end(), &sequence)
                == c.getRegionSequences().end())
                c.addRegionSequence (sequence);
            // The region is first made on the host's side and then announced to the controller.
            // The returned pointers refer to these objects and serve for later updates and
            // removals.
            take.region = &host.addPlaybackRegion (*take.modification, sequence, start, duration);
            c.addPlaybackRegion (*take.region);
        });
        return take;
    }

    static AnalysisResultRegistry& registry() { return *AnalysisResultRegistry::getInstance(); }

    test::PluginFixture fixture;
    SimulatedHost host;
    ARADocumentController controller { &host, &host };
    SimulatedHostDocument document { host, controller, true };
};

TEST_F (ARATrackTest, TracksTakeTheSequencesNameAndColour)
{
    // 36 characters make the bracketed suffix that is stripped under Logic. The fourth case
    // appends an "x", which makes 37, and the name stays whole. The blank before the bracket is
    // not trimmed, hence "Vox ".
    const juce::String id (std::string (36, 'a'));
    struct Case
    {
        HostKind host;
        juce::String name;
        HostColour colour;
        juce::String expectedName;
        uint32_t expectedColour;
    };
    const Case cases[] {
        { HostKind::other, "Lead", { 0.5f, 0.0f, 1.0f }, "Lead", 0xFF8000FFu },        // 127.5 to the even 128
        { HostKind::other, "Low", { -0.2f, 1.3f, 0.25f }, "Low", 0xFF00FF40u },         // clamped; 63.75 to 64
        { HostKind::logicPro, "Vox [" + id + "]", { 1.0f, 1.0f, 1.0f }, "Vox ", 0u },   // no colour, stripped
        { HostKind::logicPro, "Vox [" + id + "x]", { 1.0f, 1.0f, 1.0f }, "Vox [" + id + "x]", 0u },
    };
    int order = 0;
    for (const auto& c : cases)
    {
        // Must come before the sequence is added: the expected name and colour both depend on the
        // host kind in force at that moment. White is expected as 0 under Logic, not as
        // 0xFFFFFFFF.
        setHostKindOverride (c.host);
        auto& sequence = host.addRegionSequence (c.name, order++);
        sequence.colour = c.colour;
        document.edit ([&] (HostDocumentController& d) { d.addRegionSequence (sequence); });
        auto* track = controller.findTrackForRegionSequence (&sequence);
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->getDisplayName(), c.expectedName) << c.name;
        EXPECT_EQ (track->getColour(), c.expectedColour) << c.name;
        EXPECT_EQ (track->editor.getTrackName(), c.expectedName) << c.name;
        // The side bar, built before the binding, offers what a host document's editor has.
        EXPECT_TRUE (showsButton (track->editor, "Scroll To DAW Clip Selection")) << c.name;
    }

    // Property updates: a name that is absent counts as empty; a new colour and a Logic name.
    setHostKindOverride (HostKind::other);
    // The sequence of the first case, whose track has so far been called "Lead" and coloured
    // 0xFF8000FF.
    auto& first = *controller.getRegionSequences()[0];
    // A copy carries the new properties, since the controller is handed the sequence and its
    // update separately. Changing the sequence itself would leave no difference between the two.
    HostRegionSequence update = first;
    update.name.reset();
    update.colour = HostColour { 1.0f, 0.0f, 0.0f };
    document.edit ([&] (HostDocumentController& d) { d.updateRegionSequenceProperties (first, update); });
    EXPECT_EQ (controller.findTrackForRegionSequence (&first)->getDisplayName(), "");
    EXPECT_EQ (controller.findTrackForRegionSequence (&first)->getColour(), 0xFFFF0000u);

    // Under Logic the leading "<Tag>" is dropped and its following blank kept. The green is
    // ignored, and the track keeps the red of the update before instead of falling back to 0.
    setHostKindOverride (HostKind::logicPro);
    update.name = "<Tag> Choir";
    update.colour = HostColour { 0.0f, 1.0f, 0.0f };
    document.edit ([&] (HostDocumentController& d) { d.updateRegionSequenceProperties (first, update); });
    EXPECT_EQ (controller.findTrackForRegionSequence (&first)->getDisplayName(), " Choir");
    EXPECT_EQ (controller.findTrackForRegionSequence (&first)->getColour(), 0xFFFF0000u);
}

TEST_F (ARATrackTest, TheFirstSequenceAdoptsThePlaceholderAndLookUpsFindOnlyWhatIsThere)
{
    HostRegionSequence* stranger = nullptr;
    ARATrack* placeholder = nullptr;
    // Asking twice must give the same object. The placeholder is not listed among the tracks, and
    // a null sequence must not find it either, although it has no sequence.
    document.run ([&] (HostDocumentController&)
    {
        placeholder = &controller.makePlaceholderTrack();
        EXPECT_EQ (&controller.makePlaceholderTrack(), placeholder);
    });
    EXPECT_TRUE (controller.getTracks().empty());
    EXPECT_EQ (controller.findTrackForRegionSequence (stranger), nullptr);

    auto& lead = host.addRegionSequence ("Lead", 0);
    document.edit ([&] (HostDocumentController& c) { c.addRegionSequence (lead); });
    EXPECT_EQ (controller.getPlaceholderTrack(), nullptr);
    // The same pointer as before: the first sequence is given the existing track, with its editor,
    // and no second one is made. Afterwards the controller has no placeholder left.
    ASSERT_EQ (controller.getTracks(), std::vector<ARATrack*> { placeholder });
    EXPECT_EQ (placeholder->getRegionSequence(), &lead);
    EXPECT_EQ (placeholder->getDisplayName(), "Lead");
    // Adoption also enters the editor in the switcher under the project's key and binds it to the
    // track. The removal at the end of the test must undo the entry.
    EXPECT_EQ (fixture.switcher.tracks.at (&placeholder->editor), controller.getProjectKey());
    EXPECT_EQ (placeholder->editor.getHostDocumentBinding(), placeholder);

    // Known to the host but not announced to the controller. Looking it up must return null
    // without making a track, which the unchanged count of one confirms.
    auto& unknown = host.addRegionSequence ("Never added", 1);
    EXPECT_EQ (controller.findTrackForRegionSequence (&unknown), nullptr);
    EXPECT_EQ (controller.getTracks().size(), 1u);
    {
        // The block ends the reader, and with it the lock on the map, before the edits below
        // change that map. Look-ups through the reader must agree with those of the controller.
        const ARADocumentController::TrackMapReader reader (controller);
        ASSERT_TRUE (reader.isLocked());
        EXPECT_EQ (reader.findTrackForRegionSequence (&lead), placeholder);
        EXPECT_EQ (reader.findTrackForRegionSequence (&unknown), nullptr);
    }

    // A renderer's provisional track is made once and goes with the renderer.
    NoBinding instance;
    HostDocumentController::InstanceRoles roles;
    document.run ([&] (HostDocumentController& c)
    {
        roles = c.bindInstance (instance);
        auto* renderer = dynamic_cast<ARAEditorRenderer*> (roles.editorRenderer);
        // Both calls return one track. No sequence gives it a place, so its order index is -1. The
        // pointer must not be used after the roles are destroyed, as the track goes with the
        // renderer.
        auto* provisional = controller.getProvisionalTrack (renderer);
        EXPECT_EQ (controller.getProvisionalTrack (renderer), provisional);
        EXPECT_EQ (provisional->getOrderIndex(), -1);
        c.destroyInstanceRoles (roles);
    });

    document.edit ([&] (HostDocumentController& c) { c.removeRegionSequence (lead); });
    EXPECT_TRUE (controller.getTracks().empty());
    // Removing the last sequence must leave no editor registered, neither the adopted
    // placeholder's nor one from the provisional track.
    EXPECT_TRUE (fixture.switcher.tracks.empty());
}

TEST_F (ARATrackTest, RegionsBecomeClipsOnceAnalysedAndStretchedRegionsPlayTheReadablePart)
{
    auto& source = analysedSource ("verse", 10.0);
    auto& lead = host.addRegionSequence ("Lead", 0);
    // The modification range runs 2 s past the source's end: 2 s of it play over 4 s.
    auto& sourceRef = source;
    Take take;
    // The whole model is built in one editing cycle, with the analysis already in the cache. The
    // checks below therefore see what the end of the cycle made of it.
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (sourceRef);
        take.modification = &c.createAudioModification (sourceRef, "verse-m");
        c.addRegionSequence (lead);
        take.region = &host.addPlaybackRegion (*take.modification, lead, 1.0, 4.0);
        // The range is 8 s to 12 s of a 10 s source, so 2 s can be read. Spread over 4 s of
        // playback that gives rate 4 / 2 = 2; the full range of 4 s would have given 1.
        take.region->startInModificationTime = 8.0;
        take.region->durationInModificationTime = 4.0;
        take.region->timeStretchEnabled = true;
        c.addPlaybackRegion (*take.region);
    });

    auto* track = controller.findTrackForRegionSequence (&lead);
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->knowsModification (take.modification));
    // A region goes through the waiting lists only while its analysis is lacking. With the result
    // cached it is placed at once, and both lists stay empty.
    EXPECT_TRUE (track->getAwaitingModifications().empty());
    EXPECT_TRUE (track->getPendingRegions().empty());
    EXPECT_EQ (track->getPlacedRegions(), (std::set<HostPlaybackRegion*> { take.region }));
    ASSERT_EQ (track->editor.getArrangement().clips.size(), 1u);
    // This reference is read again after both updates, so they must alter the clip in place rather
    // than replace it. It must not be used once the region is removed.
    const auto& clip = *track->editor.getArrangement().clips.begin()->second;
    EXPECT_DOUBLE_EQ (clip.rate, 2.0);
    EXPECT_DOUBLE_EQ (clip.position, 1.0);
    EXPECT_TRUE (track->hasClipFor (take.region));
    EXPECT_TRUE (track->hasSourceFor (take.modification));
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumJobs(), 0);   // the cache had it

    // Only the stretch flag changes: nothing happens. Then 2 s past the end, played over 6 s: 3.
    auto update = *take.region;
    // The copy leaves the region itself untouched until the controller applies the update. The
    // rate stays 2 although the flag is now off.
    update.timeStretchEnabled = false;
    document.edit ([&] (HostDocumentController& c) { c.updatePlaybackRegionProperties (*take.region, update); });
    EXPECT_DOUBLE_EQ (clip.rate, 2.0);
    update.timeStretchEnabled = true;
    // The readable part is still 2 s, so 6 s of playback give rate 3. The clip starts at 1 s and
    // its end moves to 1 + 6 = 7 s.
    update.durationInPlaybackTime = 6.0;
    document.edit ([&] (HostDocumentController& c) { c.updatePlaybackRegionProperties (*take.region, update); });
    EXPECT_DOUBLE_EQ (clip.rate, 3.0);
    EXPECT_DOUBLE_EQ (clip.hostEndTime, 7.0);

    // The host takes the region away, then destroys the modification.
    document.edit ([&] (HostDocumentController& c) { c.removePlaybackRegion (*take.region); });
    EXPECT_TRUE (track->getPlacedRegions().empty());
    EXPECT_TRUE (track->editor.getArrangement().clips.empty());
    document.edit ([&] (HostDocumentController& c) { c.destroyAudioModification (*take.modification); });
    EXPECT_FALSE (track->knowsModification (take.modification));
    EXPECT_TRUE (track->editor.getArrangement().sources.empty());
}

TEST_F (ARATrackTest, ARegionMovedOverAnotherCoversItsFrames)
{
    auto& source = analysedSource ("verse", 10.0);
    auto& lead = host.addRegionSequence ("Lead", 0);
    HostPlaybackRegion* first = nullptr;
    HostPlaybackRegion* second = nullptr;
    // Both regions play the same modification and do not touch at first: one lies at 0 s to 4 s,
    // the other at 6 s to 10 s.
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        auto& modification = c.createAudioModification (source, "verse-m");
        c.addRegionSequence (lead);
        first = &host.addPlaybackRegion (modification, lead, 0.0, 4.0);
        second = &host.addPlaybackRegion (modification, lead, 6.0, 4.0);
        c.addPlaybackRegion (*first);
        c.addPlaybackRegion (*second);
    });
    auto* track = controller.findTrackForRegionSequence (&lead);
    ASSERT_NE (track, nullptr);
    const auto& clips = track->editor.getArrangement().clips;
    ASSERT_EQ (clips.size(), 2u);

    // The host moves the later region over the end of the earlier one, which lies on top.
    auto moved = *second;
    // The second region now lies at 2 s to 6 s and shares 2 s to 4 s with the first.
    moved.startInPlaybackTime = 2.0;
    document.edit ([&] (HostDocumentController& c) { c.updatePlaybackRegionProperties (*second, moved); });
    size_t coveredClips = 0;
    // Counts clips with any hidden range. Exactly one is expected: two would mean that the clips
    // hide each other, none that the overlap went unnoticed.
    for (const auto& [id, clip] : clips)
        coveredClips += clip->hiddenRanges.empty() ? 0 : 1;
    EXPECT_EQ (coveredClips, 1u);
    // The moved clip is the one with hidden frames. It is found through its region's key, since
    // the clip ids are not known here; value() throws if the session has no such clip, which fails
    // the test.
    EXPECT_FALSE (clips.at (track->editor.getSession().findClipOfRegion (hostObjectKey (second)).value())->hiddenRanges.empty());
}

TEST_F (ARATrackTest, TheAudioThreadsLookUpNeverMeetsATrackBeingRemoved)
{
    auto& source = analysedSource ("loop", 1.0);
    auto& lead = host.addRegionSequence ("Lead", 0);
    const auto take = addTake (source, lead, 0.0, 1.0);

    // An audio thread looks the sequence's track up and reads its placed regions, trying each
    // lock once per block, while the host removes and re-adds the sequence.
    std::atomic<bool> stop { false };
    std::atomic<int> found { 0 }, busy { 0 };
    // No ASSERT may stand between here and the join. An early return would destroy a thread that
    // is still joinable, which ends the whole program.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            // Made anew for each block and alive to the end of it, so the map's lock covers the
            // whole use of the track found. The continue below releases it as well.
            const ARADocumentController::TrackMapReader reader (controller);
            if (! reader.isLocked())
            {
                ++busy;
                continue;
            }
            // Two locks in a fixed order: the map's, then the track's. The second is also only
            // tried, so this thread does not wait for the host's; exitRead belongs to a successful
            // try alone.
            if (auto* track = reader.findTrackForRegionSequence (&lead))
                if (track->getTrackLock().tryEnterRead())
                {
                    found += (int) track->getPlacedRegions().size();
                    track->getTrackLock().exitRead();
                }
        }
    });

    // Each round takes the region out before its sequence and puts them back in reverse order, in
    // separate editing cycles. In between, the look-up has to return null rather than the old
    // track.
    for (int i = 0; i < 5; ++i)
    {
        document.edit ([&] (HostDocumentController& c)
        {
            c.removePlaybackRegion (*take.region);
            c.removeRegionSequence (lead);
        });
        document.edit ([&] (HostDocumentController& c)
        {
            c.addRegionSequence (lead);
            c.addPlaybackRegion (*take.region);
        });
    }
    stop = true;
    audio.join();
    // Scheduling decides whether the thread finds the region or meets a held lock, so either count
    // will do. Together they show that it reached the map while it ran.
    EXPECT_GT (found.load() + busy.load(), 0);
    // The last round ended by adding the region again, so exactly one is placed, whatever the
    // audio thread was doing.
    EXPECT_EQ (controller.findTrackForRegionSequence (&lead)->getPlacedRegions().size(), 1u);
}

TEST_F (ARATrackTest, ACloneOfAnAnalysedModificationGetsItsNotesWithoutAnAnalysis)
{
    // The source cannot be read and is not cached: only the origin's record can give notes.
    auto& source = host.addAudioSource ("take", rate, silence (4.0), false);
    HostAudioModification* origin = nullptr;
    document.edit ([&] (HostDocumentController& c)
    {
        c.addAudioSource (source);
        origin = &c.createAudioModification (source, "origin");
    });
    // Its address alone matters: it stands for an editor that holds the record. The same address
    // must be passed to releaseEditor at the end.
    const int otherEditor = 0;
    // Handed to the registry as a raw pointer and not deleted here. The record is read again in
    // the comparison below, so it has to stay alive until the editor is released.
    auto* record = new TrackAnalysis();
    record->pitch = { 61.0f, 62.0f, 63.0f };
    // Filed under the origin's key. The origin has no region at all, so this entry is the one
    // place its notes can be found.
    registry().queueAnalysisResult (hostObjectKey (origin), &otherEditor, record);

    auto& lead = host.addRegionSequence ("Lead", 0);
    HostAudioModification* clone = nullptr;
    document.edit ([&] (HostDocumentController& c)
    {
        // The third argument names the origin, which must still exist at this point. The clone
        // shares its source but has its own id and its own key.
        clone = &c.createAudioModification (source, "clone", origin);
        c.addRegionSequence (lead);
        c.addPlaybackRegion (host.addPlaybackRegion (*clone, lead, 0.0, 4.0));
    });

    auto* track = controller.findTrackForRegionSequence (&lead);
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->knowsModification (clone));
    ASSERT_EQ (track->editor.getArrangement().sources.size(), 1u);
    // The clone's track has the three pitches of the record, and with no job running and no
    // request queued they cannot come from an analysis.
    EXPECT_EQ (track->editor.getArrangement().sources.begin()->second->pitch, record->pitch);
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumJobs(), 0);
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumQueuedRequests(), 0);
    // The link is cleared once it has served, so the clone does not point at the origin when that
    // is destroyed below. The cast relies on the controller creating its modifications as
    // ARAAudioModification.
    EXPECT_EQ (static_cast<ARAAudioModification*> (clone)->cloneOrigin, nullptr);

    // Teardown runs from the dependents down: the region, then the clone it plays, then the
    // origin. Index 0 is the sole region of the sequence.
    document.edit ([&] (HostDocumentController& c)
    {
        c.removePlaybackRegion (*controller.getPlaybackRegionsOf (lead)[0]);
        c.destroyAudioModification (*clone);
        c.destroyAudioModification (*origin);
    });
    registry().releaseEditor (&otherEditor);
}

TEST_F (ARATrackTest, AnUndoneRemovalGivesTheNewTrackTheOldNotesAndState)
{
    // With -1 the modification is deactivated for the undo history around the removal; with 0 the
    // same removal and return happen without it. The edited notes must survive in both passes, the
    // track's own state in the first alone.
    for (const int direction : { -1, 0 })
    {
        SCOPED_TRACE (direction);
        // Each pass has its own id, "take-1" and "take0", so the second does not meet the analysis
        // or the leftovers of the first.
        auto& source = analysedSource ("take" + juce::String (direction), 4.0);
        auto& sequence = host.addRegionSequence ("Lead", 2);
        const auto take = addTake (source, sequence, 0.0, 4.0);

        auto* track = controller.findTrackForRegionSequence (&sequence);
        ASSERT_NE (track, nullptr);
        ASSERT_EQ (track->editor.getArrangement().sources.size(), 1u);
        // The steady 220 Hz result has no such value of its own. Finding 99 after the return
        // therefore proves that the edited notes came back and not a fresh analysis.
        track->editor.getArrangement().sources.begin()->second->pitch[5] = 99.0f;   // an edit
        track->editor.getHarmonyPane().addVoice (0);                                  // track state

        document.edit ([&] (HostDocumentController& c)
        {
            // The order matters on both sides: deactivation comes before the region and sequence
            // go, reactivation before they return. After this edit the old track pointer must not
            // be used.
            if (direction != 0)
                c.deactivateAudioModificationForUndoHistory (*take.modification, true);
            c.removePlaybackRegion (*take.region);
            c.removeRegionSequence (sequence);
        });
        EXPECT_EQ (controller.findTrackForRegionSequence (&sequence), nullptr);

        document.edit ([&] (HostDocumentController& c)
        {
            if (direction != 0)
                c.deactivateAudioModificationForUndoHistory (*take.modification, false);
            c.addRegionSequence (sequence);
            c.addPlaybackRegion (*take.region);
        });
        auto* again = controller.findTrackForRegionSequence (&sequence);
        ASSERT_NE (again, nullptr);
        // The harmony voice belongs to the track, not to the analysis. It returns with the
        // deactivated modification (1) and is missing after a plain removal (0).
        EXPECT_EQ (again->editor.getHarmonyPane().getNumVoices(), direction != 0 ? 1 : 0);
        ASSERT_EQ (again->editor.getArrangement().sources.size(), 1u);
        // The removed track's analysis was kept for its modification: a later track takes it over.
        EXPECT_EQ (again->editor.getArrangement().sources.begin()->second->pitch[5], 99.0f);
        EXPECT_EQ (again->editor.getArrangement().clips.size(), 1u);

        // Takes out everything the pass added, dependents first, so that the next one starts from
        // an empty document.
        document.edit ([&] (HostDocumentController& c)
        {
            c.removePlaybackRegion (*take.region);
            c.removeRegionSequence (sequence);
            c.destroyAudioModification (*take.modification);
            c.removeAudioSource (source);
        });
    }
}

TEST_F (ARATrackTest, NotesChangedReachTheHostOrOnlyMarkTheDocumentUnderLuna)
{
    auto& source = analysedSource ("take", 2.0);
    auto& lead = host.addRegionSequence ("Lead", 0);
    const auto take = addTake (source, lead, 0.0, 2.0);
    auto* track = controller.findTrackForRegionSequence (&lead);
    ASSERT_NE (track, nullptr);
    // Building the take may already have reported changes, so only what is added from here on
    // counts.
    const auto before = host.getContentChanges().size();

    // In ARA the host polls for content changes through notifyModelUpdates, so the counts are
    // compared after that call and not straight after the track's notification.
    document.run ([&] (HostDocumentController& c)
    {
        track->notifyNotesChanged (false, false);
        c.notifyModelUpdates();
    });
    const auto changes = host.getContentChanges();
    ASSERT_EQ (changes.size(), before + 2);   // the modification and its region
    for (size_t i = before; i < changes.size(); ++i)
        EXPECT_EQ (changes[i].unchangedFlags, HostContentUnchanged::everythingChanged);

    setHostKindOverride (HostKind::luna);
    // Built directly, without a sequence, after the override is in force. The notification raises
    // the document's change count by exactly one and adds no content change.
    ARATrack luna (&controller, nullptr);
    const int marks = host.getDocumentDataChangedCount();
    document.run ([&] (HostDocumentController& c)
    {
        luna.notifyNotesChanged (false, true);
        c.notifyModelUpdates();
    });
    EXPECT_EQ (host.getDocumentDataChangedCount(), marks + 1);
    EXPECT_EQ (host.getContentChanges().size(), changes.size());
    juce::ignoreUnused (take);
}

TEST_F (ARATrackTest, ForgettingASourceDropsTheWaitingModificationAndItsIdEachOnItsOwn)
{
    // A source without an analysis anywhere: a region's modification waits for one.
    auto& source = host.addAudioSource ("unanalysed", rate, silence (1.0));
    auto& lead = host.addRegionSequence ("Lead", 0);
    // A track without a sequence, filled directly rather than through the controller. The steps
    // below can so be checked on its two waiting sets alone.
    ARATrack track (&controller, nullptr);
    // Gives the track a region of a new modification. As the source has no analysis, the
    // modification is listed twice: as an object and by its persistent id.
    const auto wait = [&] (const juce::String& id) -> HostAudioModification&
    {
        auto& modification = host.addAudioModification (source, id);
        track.addPlaybackRegion (&host.addPlaybackRegion (modification, lead, 0.0, 1.0));
        return modification;
    };

    // The host destroys a waiting modification: its id stays among the waiting ones, and goes
    // when its source is forgotten, although the modification no longer waits.
    auto& gone = wait ("gone");
    track.removeAudioModification (&gone);
    EXPECT_TRUE (track.getAwaitingModifications().empty());
    EXPECT_EQ (track.getAwaitingModificationIds(), (std::set<juce::String> { "gone" }));
    // The modification is no longer among the waiting ones, so its key finds nothing there. The id
    // is still removed, because the two sets are cleared independently.
    track.forgetSource (hostObjectKey (&gone), "gone");
    EXPECT_TRUE (track.getAwaitingModificationIds().empty());

    // A waiting modification forgotten under an id it was not listed with: it stops waiting, its
    // own id stays for its own forgetting.
    auto& kept = wait ("kept");
    ASSERT_EQ (track.getAwaitingModifications().size(), 1u);
    track.forgetSource (hostObjectKey (&kept), "elsewhere");
    EXPECT_TRUE (track.getAwaitingModifications().empty());
    EXPECT_EQ (track.getAwaitingModificationIds(), (std::set<juce::String> { "kept" }));
    // Key 0 matches no waiting modification, so this call has just the id to remove.
    track.forgetSource (0, "kept");
    EXPECT_TRUE (track.getAwaitingModificationIds().empty());
}

/** The requests as (request, first, second), for comparing whole sequences. */
using RequestList = std::vector<std::tuple<SimulatedHost::PlaybackRequest, double, double>>;

// Turns the host's records into tuples, which compare with == and keep their order. Numbers a
// request does not use are expected as 0.
RequestList requestsOf (const SimulatedHost& host)
{
    RequestList list;
    for (const auto& r : host.getPlaybackRequests())
        list.emplace_back (r.request, r.first, r.second);
    return list;
}

TEST_F (ARATrackTest, TheEditorsTransportReachesTheHostsPlaybackControlWhenItHasOne)
{
    using R = SimulatedHost::PlaybackRequest;

    /** Play, stop, the stop button and the Backspace key while playing, then a cycle drawn on the
        ruler: the editor's own transport controls. */
    const auto drive = [&] (MainComponent& editor)
    {
        // Casting to a reference throws if the editor's bar is of another type, so the test fails
        // here instead of using a null pointer.
        auto& bar = dynamic_cast<EditorControlBar&> (editor.getControlBar()).getBar();
        bar.getPlayButton().onClick();
        // The play button acts on the state the editor knows, so without this the second click
        // would ask for a start again. Nothing resets it afterwards, so the stop button and
        // Backspace also act as if playing.
        editor.setTransportState (true);   // as the host's callback reports it
        bar.getPlayButton().onClick();
        bar.getStopButton().onClick();
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
        auto& ruler = editor.getTimeRuler();
        ruler.setCycleRange ({ 1.0f, 3.5f });
        ruler.setCycleEnabled (true);
        // Sent synchronously, so the cycle requests have reached the host before the lambda
        // returns and the lists are compared.
        ruler.getChangeBroadcaster().sendSynchronousChangeMessage();
    };

    struct Case
    {
        HostKind kind;
        RequestList backToStart;   // after the stop request of the stop button and of Backspace
    };
    const Case cases[] {
        { HostKind::other, { { R::setPosition, 0.0, 0.0 } } },
        // This host moves a running transport only when stopped and started around the move.
        { HostKind::reaper, { { R::stop, 0.0, 0.0 }, { R::setPosition, 0.0, 0.0 }, { R::start, 0.0, 0.0 } } },
    };
    for (const auto& c : cases)
    {
        setHostKindOverride (c.kind);
        // A fresh host for each case, so its list of requests starts empty. The third constructor
        // argument below is the playback control, which the fixture's own controller does not
        // have.
        SimulatedHost transportHost;
        ARADocumentController withTransport { &transportHost, &transportHost, &transportHost };
        SimulatedHostDocument transportDocument { transportHost, withTransport, true };
        auto& lead = transportHost.addRegionSequence ("Lead", 0);
        transportDocument.edit ([&] (HostDocumentController& d) { d.addRegionSequence (lead); });
        auto* track = withTransport.findTrackForRegionSequence (&lead);
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->getPlaybackControl(), &transportHost);

        drive (track->editor);
        // The two clicks on play give start and stop. The stop button and Backspace then each add
        // a stop and the case's way back, which makes 8 requests in all for the first case and 12
        // for Reaper.
        RequestList expected { { R::start, 0.0, 0.0 }, { R::stop, 0.0, 0.0 } };
        for (int i = 0; i < 2; ++i)
        {
            expected.push_back ({ R::stop, 0.0, 0.0 });
            expected.insert (expected.end(), c.backToStart.begin(), c.backToStart.end());
        }
        // The host is given a start and a length, not an end: the range 1.0 to 3.5 becomes 1.0 and
        // 3.5 - 1.0 = 2.5.
        expected.push_back ({ R::setCycleRange, 1.0, 2.5 });
        expected.push_back ({ R::enableCycle, 1.0, 0.0 });
        EXPECT_EQ (requestsOf (transportHost), expected) << (int) c.kind;
    }

    // A host without a playback controller is asked nothing; the controls still act in the editor.
    setHostKindOverride (HostKind::reaper);
    auto& lead = host.addRegionSequence ("Lead", 0);
    document.edit ([&] (HostDocumentController& d) { d.addRegionSequence (lead); });
    auto* track = controller.findTrackForRegionSequence (&lead);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->getPlaybackControl(), nullptr);
    drive (track->editor);
    // Called directly as well, since not every path to the host runs through the editor's
    // controls. Without a playback control it must do nothing.
    track->requestHostPlaybackPosition (true, 2.0f);
    EXPECT_TRUE (host.getPlaybackRequests().empty());
    EXPECT_TRUE (track->editor.getCycleRange().on);
}

} // namespace
} // namespace harlune
