// An instance bound to a host document: the track its window shows, the tracks it prepares, the
// stored state of its editor renderer's track, and what its window shows when that editor goes.

#include "PluginTestSupport.h"

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARAInstanceBinding.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/PluginEditor.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

/** Binds an instance with its editor view only (a host that shows no editor renderer). */
struct ViewOnlyBinding final : HostBoundInstance
{
    explicit ViewOnlyBinding (ProcessorExtension& extension) : binding (extension) {}
    void bindToHostDocument (HostDocumentController& c, HostPlaybackRenderer*, HostEditorRenderer*, HostEditorView* v) override
    {
        // Both renderers are dropped here whatever the host passes, so the real binding sees an
        // instance that has only a view.
        binding.bindToHostDocument (c, nullptr, nullptr, v);
    }
    ARAInstanceBinding binding;
};

// The caller owns the window and must destroy it before the processor that made it. The cast
// yields null if the processor creates another kind of editor.
std::unique_ptr<PluginEditor> windowFor (PluginProcessor& processor)
{
    return std::unique_ptr<PluginEditor> (dynamic_cast<PluginEditor*> (processor.createEditor()));
}

/** A document with one bound instance. */
struct BoundInstance
{
    // The roles exist only once the body has run: binding needs the controller, document and
    // processor, which the member order has already built by then.
    explicit BoundInstance (SimulatedHost& host)
        : controller (&host, &host), document (host, controller, true), binding (processor.getExtension())
    {
        document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (binding); });
    }

    ~BoundInstance()
    {
        // The roles go while the binding, processor and controller they refer to are still alive;
        // the members are destroyed only after this body.
        document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
    }

    // Looks the track up by this instance's editor renderer, so two instances in one document
    // would each ask for their own. The result can be null, which the first test checks before
    // using it.
    ARATrack* provisionalTrack()
    {
        return controller.getProvisionalTrack (dynamic_cast<ARAEditorRenderer*> (roles.editorRenderer));
    }

    // The declaration order matters: document is built on controller, and binding on the
    // processor's extension. Destruction runs the other way round.
    ARADocumentController controller;
    SimulatedHostDocument document;
    PluginProcessor processor;
    ARAInstanceBinding binding;
    HostDocumentController::InstanceRoles roles;
};

class PluginHostDocumentTest : public ::testing::Test, public PluginFixture
{
protected:
    // As a fixture member it outlives the instances local to a test, so sequences, sources and
    // regions added to it stay valid while those are torn down.
    SimulatedHost host;
};

TEST_F (PluginHostDocumentTest, AnEditorRenderersInstanceShowsAndStoresItsTrack)
{
    // Declared outside the block so that the stored bytes outlast the first instance, its window
    // and its document.
    juce::MemoryBlock state;
    {
        BoundInstance instance (host);
        EXPECT_EQ (instance.processor.getOwnTrack(), nullptr);
        auto window = windowFor (instance.processor);
        auto* track = instance.provisionalTrack();
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (window->getShownEditor(), &track->editor);
        // Opening the window has not made the processor create a track of its own; the editor
        // shown belongs to the document controller.
        EXPECT_EQ (instance.processor.getOwnTrack(), nullptr);

        // One added voice is the mark that the restored track is checked for below.
        track->editor.getHarmonyPane().addVoice (0);
        instance.processor.getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
        window.reset();
    }

    // This instance has a new controller and document, so the voice can reach it only through the
    // stored state.
    BoundInstance second (host);
    second.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (second.provisionalTrack()->editor.getHarmonyPane().getNumVoices(), 1);
    EXPECT_EQ (switcher.reads, 1);

    auto damaged = state;
    // Flips a single bit and leaves the size as it was, so the state differs from the good one in
    // content only.
    static_cast<char*> (damaged.getData())[6] ^= 1;
    second.processor.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_TRUE (second.provisionalTrack()->editor.damagedDataFlag);
    // Still 1 from the intact state: the damaged one raises the flag without adding to the count.
    EXPECT_EQ (switcher.reads, 1);
}

TEST_F (PluginHostDocumentTest, AViewsWindowShowsTheFirstTrackAndFallsBackToThePlaceholder)
{
    BoundInstance instance (host);

    // A second instance of the same document with the view only.
    PluginProcessor viewer;
    ViewOnlyBinding binding (viewer.getExtension());
    HostDocumentController::InstanceRoles roles;
    // The viewer joins the document of the first instance, so both share one controller and its
    // tracks.
    instance.document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (binding); });

    auto window = windowFor (viewer);
    auto* placeholder = instance.controller.getPlaceholderTrack();
    ASSERT_NE (placeholder, nullptr);
    EXPECT_EQ (window->getShownEditor(), &placeholder->editor);

    // The first sequence adopts the placeholder; preparing the viewer prepares the document's tracks.
    auto& lead = host.addRegionSequence ("Lead", 0);
    instance.document.edit ([&] (HostDocumentController& c) { c.addRegionSequence (lead); });
    // It is the same object as before, so the editor the open window already shows stays valid.
    EXPECT_EQ (instance.controller.findTrackForRegionSequence (&lead), placeholder);
    // The viewer has no renderer of its own, yet its rate of 96000 must reach the sequence's
    // track.
    viewer.prepareToPlay (96000.0, 256);
    EXPECT_EQ (placeholder->editor.getOutputSampleRate(), 96000.0);

    // The track goes: its window shows a new placeholder instead.
    instance.document.edit ([&] (HostDocumentController& c) { c.removeRegionSequence (lead); });
    // Fetched again because the earlier placeholder became the sequence's track and went with it;
    // the old pointer must not be used from here on.
    auto* fallback = instance.controller.getPlaceholderTrack();
    ASSERT_NE (fallback, nullptr);
    EXPECT_EQ (window->getShownEditor(), &fallback->editor);

    // The window closes first, then the roles are released by hand, since this instance has no
    // BoundInstance destructor to do it.
    window.reset();
    instance.document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
}

TEST_F (PluginHostDocumentTest, TheRenderersOwnSequenceTrackIsShownAndStored)
{
    juce::MemoryBlock state;
    {
        BoundInstance instance (host);
        auto* renderer = instance.roles.editorRenderer;

        // A region of the renderer's: its sequence's track.
        auto& source = host.addAudioSource ("source", 48000.0, { std::vector<float> (48000, 0.0f) }, false);
        auto& lead = host.addRegionSequence ("Lead", 0);
        HostPlaybackRegion* region = nullptr;
        // Each object is added after the one it refers to: the source before its modification, the
        // sequence before its region.
        instance.document.edit ([&] (HostDocumentController& c)
        {
            c.addAudioSource (source);
            auto& modification = c.createAudioModification (source, "source-m");
            c.addRegionSequence (lead);
            region = &host.addPlaybackRegion (modification, lead, 0.0, 1.0);
            c.addPlaybackRegion (*region);
        });
        instance.document.run ([&] (HostDocumentController&) { renderer->addPlaybackRegion (*region); });
        auto* leadTrack = instance.controller.findTrackForRegionSequence (&lead);
        ASSERT_NE (leadTrack, nullptr);
        // This window lasts only for the statement; a new one is opened below once the renderer
        // has a sequence as well.
        EXPECT_EQ (windowFor (instance.processor)->getShownEditor(), &leadTrack->editor);

        // A sequence of its own comes before its regions' sequences.
        auto& harmony = host.addRegionSequence ("Harmony", 1);
        instance.document.edit ([&] (HostDocumentController& c) { c.addRegionSequence (harmony); });
        // Harmony has order index 1 and Lead 0, so the choice below follows the renderer's
        // assignment, not the order in the document.
        instance.document.run ([&] (HostDocumentController&) { renderer->addRegionSequence (harmony); });
        auto* harmonyTrack = instance.controller.findTrackForRegionSequence (&harmony);
        ASSERT_NE (harmonyTrack, nullptr);
        auto window = windowFor (instance.processor);
        EXPECT_EQ (window->getShownEditor(), &harmonyTrack->editor);

        // Two voices go to this track and none to Lead's, so the count read back tells which track
        // was stored.
        harmonyTrack->editor.getHarmonyPane().addVoice (0);
        harmonyTrack->editor.getHarmonyPane().addVoice (0);
        instance.processor.getStateInformation (state);
        window.reset();
        // What was assigned to the renderer is taken off again before the instance's destructor
        // destroys the roles at the end of the block.
        instance.document.run ([&] (HostDocumentController&)
        {
            renderer->removeRegionSequence (harmony);
            renderer->removePlaybackRegion (*region);
        });
    }

    // The stored state is the sequence track's, not a provisional one's.
    BoundInstance second (host);
    second.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (second.provisionalTrack()->editor.getHarmonyPane().getNumVoices(), 2);
}

} // namespace
} // namespace harlune::test
