// A whole session of a host document, driven from the simulated host's own document thread: the
// host builds its document, the pool analyses a short generated vocal, the user edits notes and
// undoes and redoes, the host stores the document and restores it into a new one whose objects
// carry new ids, and finally takes everything away again.

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrack.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "app/plugin/PluginTestSupport.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

constexpr double rate = 48000.0;

/** A sung phrase: two notes (220 Hz, then 330 Hz) with vibrato and a few harmonics, a short
    rest between them and around them. */
std::vector<float> generatedVocal()
{
    std::vector<float> samples ((size_t) (1.6 * rate), 0.0f);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = (double) i / rate;
        const bool first = t >= 0.1 && t < 0.75, second = t >= 0.85 && t < 1.5;
        if (! first && ! second)
            continue;
        const double hz = (first ? 220.0 : 330.0) * (1.0 + 0.01 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t));
        phase += 2.0 * juce::MathConstants<double>::pi * hz / rate;
        samples[i] = (float) (0.4 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.05 * std::sin (3.0 * phase));
    }
    return samples;
}

/** A host document's objects: one source with its modification, a region of it in each sequence. */
struct HostSide
{
    HostSide (SimulatedHost& host, const juce::String& suffix, bool sampleAccess)
        : source (host.addAudioSource ("vox" + suffix, rate, { generatedVocal() }, sampleAccess)),
          lead (host.addRegionSequence ("Lead", 0)),
          harmony (host.addRegionSequence ("Harmony", 1)),
          suffixText (suffix)
    {
    }

    void build (SimulatedHost& host, HostDocumentController& c)
    {
        c.addAudioSource (source);
        modification = &c.createAudioModification (source, "vox-m" + suffixText);
        for (auto* sequence : { &lead, &harmony })
        {
            c.addRegionSequence (*sequence);
            auto& region = host.addPlaybackRegion (*modification, *sequence, sequence == &lead ? 0.0 : 4.0, 1.6);
            c.addPlaybackRegion (region);
        }
    }

    void tearDown (HostDocumentController& c)
    {
        for (auto* sequence : { &lead, &harmony })
        {
            for (auto* region : c.getPlaybackRegionsOf (*sequence))
                c.removePlaybackRegion (*region);
            c.removeRegionSequence (*sequence);
        }
        c.destroyAudioModification (*modification);
        c.removeAudioSource (source);
    }

    HostAudioSource& source;
    HostRegionSequence& lead;
    HostRegionSequence& harmony;
    HostAudioModification* modification = nullptr;
    juce::String suffixText;
};

bool hasClip (ARADocumentController& controller, HostRegionSequence& sequence)
{
    auto* track = controller.findTrackForRegionSequence (&sequence);
    return track != nullptr && track->editor.getArrangement().clips.size() == 1;
}

TEST (HostDocumentSession, BuildAnalyseEditStoreRestoreIntoNewIdsAndRemove)
{
    test::PluginFixture fixture;
    SimulatedHost host;
    MemoryArchive archive;
    std::vector<float> editedPitch;

    {
        ARADocumentController controller (&host, &host);
        SimulatedHostDocument document (host, controller, true);
        HostSide side (host, "", true);
        document.edit ([&] (HostDocumentController& c) { side.build (host, c); });

        // The pool analyses the source; both tracks take the analysis in and place their clip.
        ASSERT_TRUE (test::waitFor ([&] { return hasClip (controller, side.lead) && hasClip (controller, side.harmony); }));
        EXPECT_TRUE (PitchTrackTask::hasCachedResult ("vox"));
        ASSERT_EQ (controller.getTracks().size(), 2u);

        // Edit the first note's pitch on the lead track, undo, redo, through the editor's calls.
        auto& lead = *controller.findTrackForRegionSequence (&side.lead);
        auto& editor = lead.editor;
        auto& arrangement = editor.getArrangement();
        const auto sourceId = arrangement.sources.begin()->first;
        const auto clipId = arrangement.clips.begin()->first;
        auto& record = *arrangement.sources.begin()->second;
        ASSERT_FALSE (record.notes.empty());
        const auto analysedPitch = record.pitch;
        {
            const juce::ScopedLock sl (editor.getDocumentLock());
            arrangement.setSelectedNotesPitch ({ { sourceId, { 0 } } }, true, clipId, 2.0f);
        }
        editedPitch = record.pitch;
        ASSERT_NE (editedPitch, analysedPitch);
        editor.undoSteps (1);
        EXPECT_EQ (record.pitch, analysedPitch);
        editor.redoSteps (1);
        EXPECT_EQ (record.pitch, editedPitch);

        // The host keeps the document in its project.
        bool stored = false;
        document.run ([&] (HostDocumentController& c) { stored = c.storeObjectsToArchive (archive, nullptr); });
        ASSERT_TRUE (stored);
        EXPECT_EQ (archive.archivingProgress, (std::vector<float> { 0.0f, 1.0f }));

        document.edit ([&] (HostDocumentController& c) { side.tearDown (c); });
        EXPECT_TRUE (controller.getTracks().empty());
    }

    // A new document of the same media under new ids, restored in the cycle that builds it; the
    // host lets us read the source only afterwards, so nothing is analysed again.
    ARADocumentController controller (&host, &host);
    SimulatedHostDocument document (host, controller, true);
    HostSide side (host, "-2", false);
    bool restored = false;
    document.edit ([&] (HostDocumentController& c)
    {
        side.build (host, c);
        HostRestoreFilter filter;
        filter.audioSources["vox"] = &side.source;
        filter.audioModifications["vox-m"] = side.modification;
        restored = c.restoreObjectsFromArchive (archive, &filter);
    });
    ASSERT_TRUE (restored);
    EXPECT_TRUE (PitchTrackTask::hasCachedResult ("vox-2"));
    EXPECT_EQ (PitchTrackTask::getInstance()->getNumJobs(), 0);

    document.edit ([&] (HostDocumentController& c) { c.enableAudioSourceSamplesAccess (side.source, true); });
    ASSERT_TRUE (test::waitFor ([&] { return hasClip (controller, side.lead) && hasClip (controller, side.harmony); }));

    // The lead track has its own edited copy back; the harmony track its own unedited one.
    auto& lead = *controller.findTrackForRegionSequence (&side.lead);
    EXPECT_EQ (lead.editor.getArrangement().sources.begin()->second->pitch, editedPitch);
    auto& harmony = *controller.findTrackForRegionSequence (&side.harmony);
    EXPECT_NE (harmony.editor.getArrangement().sources.begin()->second->pitch, editedPitch);
    EXPECT_TRUE (AnalysisResultRegistry::getInstance()->getRestoredData().empty());

    document.edit ([&] (HostDocumentController& c) { side.tearDown (c); });
    EXPECT_TRUE (controller.getTracks().empty());
    EXPECT_TRUE (controller.getSourceReaders().empty());
}

} // namespace
} // namespace harlune
