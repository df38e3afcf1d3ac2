// Editors that draw another editor's track as a reference redraw it when that track changes: two
// instances of the plug-in in one process, and two tracks of one host document on the simulated
// host. An edit that leaves the note's rectangle as it was (a sibilant level) is what the cache
// cannot see by itself.

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrack.h"

#include "analysis/MemoryAudioReader.h"
#include "app/plugin/PluginTestSupport.h"
#include "model/Clip.h"
#include "model/TestRecords.h"
#include "support/SimulatedHostDocument.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

/** The recording switcher with reference rows that the test names, for every document key. */
struct ReferenceSwitcher : test::RecordingSwitcher
{
    std::vector<MainComponent*> getReferenceRows (uint64_t) override { return references; }
    bool hasRows (uint64_t) override { return rows; }
    std::vector<MainComponent*> references;
    bool rows = false;
};

/** Whether the editor's panel shows its track-switcher button, which updating the reference
    tracks sets from the switcher's rows. */
bool showsSwitcherButton (MainComponent& editor)
{
    return TrackPanelProbe::trackChooserButton (editor.getTrackPanel()).isVisible();
}

void hideSwitcherButtons (std::initializer_list<MainComponent*> editors)
{
    for (auto* editor : editors)
        TrackPanelProbe::trackChooserButton (editor->getTrackPanel()).setVisible (false);
}

/** Ten notes on one clip of a source of the editor's own, each with a sibilant stretch. A host
    document's track takes the record in as the analysis of a modification of the host's (its
    records belong to the analysis registry); another editor files it itself. */
void giveNotes (MainComponent& editor, const HostAudioModification* modification = nullptr)
{
    auto& arrangement = editor.getArrangement();
    std::vector<std::pair<int, int>> frames;
    for (int k = 0; k < 10; ++k)
        frames.emplace_back (20 + 36 * k, 50 + 36 * k);
    auto source = std::make_unique<TrackAnalysis> (test::makeRecord (400, frames));
    source->owner = &arrangement;
    // A steady pitch, so that a level edit leaves every note where it is.
    for (auto* curve : { &source->pitch, &source->basePitch, &source->analysedPitch })
        std::fill (curve->begin(), curve->end(), 57.3f);
    for (auto& note : source->notes)
        note.pitch = 57.3f;
    source->baseNotes = source->notes;
    // And a steady level, so that lowering a stretch of a note leaves its loudest frames.
    for (auto* curve : { &source->amplitude, &source->baseAmplitude, &source->analysedAmplitude })
        std::fill (curve->begin(), curve->end(), 0.5f);
    source->compressedAmplitude.clear();
    source->compressAmplitudeEnvelope (-1, 0);
    for (const auto& [start, end] : frames)
        source->sibilantRanges.push_back ({ start + 4, start + 12 });

    int32_t sourceId = 0;
    if (modification != nullptr)
        sourceId = editor.adoptHostAnalysis (*modification, modification->persistentId, *source);
    else
    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        source->sourceId = 0;
        arrangement.insertSource (0, std::move (source));
    }
    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        arrangement.addClip (0, std::make_unique<Clip> (arrangement, sourceId, 0.0, 399 * 256 / 44100.0, 0.0, 1.0, "Clip 1"));
        arrangement.updateClips();
    }
    auto& panel = editor.getTrackPanel();
    panel.currentClipId = 0;
    panel.rebuildNoteCache();
    panel.refTracksChanged();   // the panel's size and scales for the document
}

/** Lowers the sibilants of the editor's note by 4 dB as the release of the amplitude handle
    does: the note's loudest frames lie elsewhere, so its rectangle stays as it was. */
void lowerSibilants (MainComponent& editor, int note)
{
    auto& panel = editor.getTrackPanel();
    panel.editMode = TrackPanel::pitchAmplitudeMode;
    panel.sibilantsEditingMode = true;
    panel.shiftAtPress = false;
    panel.hoveredNote = note;
    panel.draggedHandle = 3;   // the amplitude handle
    panel.commitHandleDrag ({ note }, false, 120.0f);
    panel.draggedHandle = -1;
}

/** Paints the panel as the screen would, which fills its cache of reference-note drawings. */
void paintPanel (MainComponent& editor)
{
    auto& panel = editor.getTrackPanel();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
}

/** The cached drawing of the other editor's first note in the watching editor's panel; null when
    there is none. */
const juce::Image* cachedFirstNote (MainComponent& watching, MainComponent& drawn)
{
    auto& cache = watching.getTrackPanel().referenceNoteImages;
    const auto entry = cache.find (&drawn);
    if (entry == cache.end() || entry->second.count (0) == 0)
        return nullptr;
    return &entry->second.at (0).image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The watching editor paints the edited one's first note; the edit must leave it drawn anew. */
void expectRedrawnAfterTheEdit (MainComponent& edited, MainComponent& watching)
{
    paintPanel (watching);
    ASSERT_TRUE (test::dispatchPendingMessages());   // what the first paint posted runs
    paintPanel (watching);
    const auto* before = cachedFirstNote (watching, edited);
    ASSERT_NE (before, nullptr);
    const auto old = before->createCopy();
    const auto bounds = watching.getTrackPanel().referenceNoteImages.at (&edited).at (0).bounds;

    const auto levels = edited.getArrangement().getSource (0)->amplitude;
    lowerSibilants (edited, 0);
    ASSERT_NE (edited.getArrangement().getSource (0)->amplitude, levels);
    ASSERT_TRUE (test::dispatchPendingMessages());   // anything posted runs

    paintPanel (watching);
    const auto* after = cachedFirstNote (watching, edited);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (watching.getTrackPanel().referenceNoteImages.at (&edited).at (0).bounds, bounds);   // the same rectangle
    EXPECT_FALSE (samePixels (old, *after));
}

TEST (ReferenceTracks, TwoInstancesRedrawEachOthersEditedNotesAndForgetAnInstanceThatGoes)
{
    test::PluginFixture fixture;
    ReferenceSwitcher switcher;
    TrackSwitcher::install (&switcher);
    auto first = std::make_unique<PluginProcessor>();
    PluginProcessor second;
    first->ensureOwnTrack();
    second.ensureOwnTrack();
    auto& edited = first->getOwnTrack()->editor;
    auto& watching = second.getOwnTrack()->editor;
    giveNotes (edited);
    giveNotes (watching);
    switcher.references = { &edited, &watching };

    expectRedrawnAfterTheEdit (edited, watching);

    // A host rename drops the drawing too.
    paintPanel (watching);
    ASSERT_NE (cachedFirstNote (watching, edited), nullptr);
    first->applyTrackProperties ({ "Lead", 0, -1, {} });
    EXPECT_EQ (watching.getTrackPanel().referenceNoteImages.count (&edited), 0u);

    // A clip built in the edited instance (after the building's locks are gone).
    paintPanel (watching);
    ASSERT_NE (cachedFirstNote (watching, edited), nullptr);
    {
        const std::vector<std::vector<float>> silence (1, std::vector<float> (400 * 256));
        auto reader = std::make_unique<test::MemoryAudioReader> (silence, 44100.0);
        AudioSourceEntry entry;
        entry.reader = reader.get();
        entry.position = 3.0;
        entry.end = 3.0 + 399 * 256 / 44100.0;
        entry.sourceEnd = 399 * 256 / 44100.0;
        entry.sourceId = 0;
        edited.keepReader (std::move (reader));
        edited.getSession().queueClipEntry (entry);
        edited.rebuildTrackClips();
    }
    ASSERT_EQ (edited.getArrangement().clips.size(), 2u);
    EXPECT_EQ (watching.getTrackPanel().referenceNoteImages.count (&edited), 0u);

    // The instance goes: nothing of its track stays in the other's cache.
    paintPanel (watching);
    ASSERT_NE (cachedFirstNote (watching, edited), nullptr);
    switcher.references = { &watching };
    const auto* gone = &edited;
    first.reset();
    EXPECT_EQ (watching.getTrackPanel().referenceNoteImages.count (gone), 0u);
    TrackSwitcher::install (&fixture.switcher);
}

TEST (ReferenceTracks, TracksOfOneHostDocumentRedrawEachOthersEditedNotesAndRenamedTracks)
{
    test::PluginFixture fixture;
    ReferenceSwitcher switcher;
    TrackSwitcher::install (&switcher);
    {
        SimulatedHost host;
        ARADocumentController controller { &host, &host };
        SimulatedHostDocument document { host, controller, true };
        auto& lead = host.addRegionSequence ("Lead", 0);
        auto& harmony = host.addRegionSequence ("Harmony", 1);
        document.edit ([&] (HostDocumentController& c)
        {
            c.addRegionSequence (lead);
            c.addRegionSequence (harmony);
        });
        auto* leadTrack = controller.findTrackForRegionSequence (&lead);
        auto* harmonyTrack = controller.findTrackForRegionSequence (&harmony);
        ASSERT_NE (leadTrack, nullptr);
        ASSERT_NE (harmonyTrack, nullptr);
        auto& edited = leadTrack->editor;
        auto& watching = harmonyTrack->editor;
        auto& source = host.addAudioSource ("take", 44100.0, { std::vector<float> (400 * 256) });
        giveNotes (edited, &host.addAudioModification (source, "lead-take"));
        giveNotes (watching, &host.addAudioModification (source, "harmony-take"));
        switcher.references = { &edited, &watching };

        expectRedrawnAfterTheEdit (edited, watching);

        // The host renames the edited track's sequence: the other track draws it again.
        paintPanel (watching);
        ASSERT_NE (cachedFirstNote (watching, edited), nullptr);
        auto renamed = lead;
        renamed.name = juce::String ("Lead Vocal");
        document.edit ([&] (HostDocumentController& c) { c.updateRegionSequenceProperties (lead, renamed); });
        EXPECT_EQ (leadTrack->getDisplayName(), "Lead Vocal");
        EXPECT_EQ (watching.getTrackPanel().referenceNoteImages.count (&edited), 0u);
        switcher.references.clear();
    }
    TrackSwitcher::install (&fixture.switcher);
}

TEST (ReferenceTracks, InstancesAndHostTracksTellTheOtherEditorsToUpdateTheirReferenceTracks)
{
    test::PluginFixture fixture;
    ReferenceSwitcher switcher;
    switcher.rows = true;
    TrackSwitcher::install (&switcher);
    {
        // Instances without a host document: every other registered editor.
        PluginProcessor first, second, third;
        for (auto* p : { &first, &second, &third })
            p->ensureOwnTrack();
        auto& a = first.getOwnTrack()->editor;
        auto& b = second.getOwnTrack()->editor;
        auto& c = third.getOwnTrack()->editor;
        hideSwitcherButtons ({ &a, &b, &c });
        PluginBase::notifyOtherInstances (a);
        EXPECT_FALSE (showsSwitcherButton (a));
        EXPECT_TRUE (showsSwitcherButton (b));
        EXPECT_TRUE (showsSwitcherButton (c));
    }
    {
        // Tracks of one host document: the other tracks, or all of them.
        SimulatedHost host;
        ARADocumentController controller { &host, &host };
        SimulatedHostDocument document { host, controller, true };
        auto& lead = host.addRegionSequence ("Lead", 0);
        auto& harmony = host.addRegionSequence ("Harmony", 1);
        document.edit ([&] (HostDocumentController& d)
        {
            d.addRegionSequence (lead);
            d.addRegionSequence (harmony);
        });
        auto& leadTrack = *controller.findTrackForRegionSequence (&lead);
        auto& a = leadTrack.editor;
        auto& b = controller.findTrackForRegionSequence (&harmony)->editor;
        hideSwitcherButtons ({ &a, &b });
        leadTrack.notifyOtherEditors();
        EXPECT_FALSE (showsSwitcherButton (a));
        EXPECT_TRUE (showsSwitcherButton (b));

        hideSwitcherButtons ({ &a, &b });
        leadTrack.notifyTrackEditors();
        EXPECT_TRUE (showsSwitcherButton (a));
        EXPECT_TRUE (showsSwitcherButton (b));
        switcher.rows = false;
    }
    TrackSwitcher::install (&fixture.switcher);
}

} // namespace
} // namespace harlune
