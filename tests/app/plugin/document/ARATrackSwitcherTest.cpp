// A host document's tracks in the real track switcher: the controller's switcher exists before
// its first track, each sequence's track gets a row numbered by its order index and shown with
// its name, and the host order sorts them.

#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrack.h"
#include "ui/panels/trackchooser/TrackChooser.h"

#include "support/SimulatedHostDocument.h"
#include "support/TestFolders.h"
#include "ui/editor/TrackSwitcher.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct ARATrackSwitcher : ::testing::Test
{
    ARATrackSwitcher() { setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1); }
    ~ARATrackSwitcher() override
    {
        unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    const juce::File folder = test::uniqueTestFolder ("ara-track-switcher");
    SimulatedHost host;
    std::optional<ARADocumentController> controller { std::in_place, &host, &host };
    std::optional<SimulatedHostDocument> document { std::in_place, host, *controller, true };
};

TEST_F (ARATrackSwitcher, EachSequenceGetsARowNumberedByItsOrderIndex)
{
    ASSERT_EQ (TrackSwitcher::getInstalled() != nullptr, true);
    const auto key = controller->getProjectKey();
    ASSERT_NE (TrackChooser::find (key), nullptr);   // made with the controller
    EXPECT_FALSE (TrackChooser::hasRows (key));

    auto& lead = host.addRegionSequence ("Lead", 2);
    auto& harmony = host.addRegionSequence ("Harmony", 0);
    document->edit ([&] (HostDocumentController& d)
    {
        d.addRegionSequence (lead);
        d.addRegionSequence (harmony);
    });
    auto* leadTrack = controller->findTrackForRegionSequence (&lead);
    auto* harmonyTrack = controller->findTrackForRegionSequence (&harmony);
    ASSERT_NE (leadTrack, nullptr);
    ASSERT_NE (harmonyTrack, nullptr);

    auto& chooser = *TrackChooser::find (key);
    ASSERT_EQ (chooser.getRows().size(), 2u);
    EXPECT_EQ (chooser.getRow (&leadTrack->editor)->number, 2);
    EXPECT_EQ (chooser.getRow (&leadTrack->editor)->lastUsed, 131070);
    EXPECT_EQ (chooser.getRow (&harmonyTrack->editor)->number, 0);
    EXPECT_EQ (TrackChooser::readTrackInfo (leadTrack->editor).name, "Lead");
    EXPECT_EQ (TrackChooser::collectTracksSorted (chooser, false),
               (std::vector<MainComponent*> { &harmonyTrack->editor, &leadTrack->editor }));
    EXPECT_EQ (leadTrack->editor.getTrackSwitchShortcutLabel(), "F1-F12");

    // The controller's end takes the rows away; the switcher stays until the shared objects go.
    document.reset();
    controller.reset();
}

} // namespace
} // namespace harlune
