// A track's switcher state in the plug-in's stored state, with the real track switcher: what one
// instance stores, another instance of the document takes into its row.

#include "app/plugin/PluginProcessor.h"
#include "ui/panels/trackchooser/TrackChooser.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (TrackSwitcherState, ARowsStateTravelsThroughThePluginState)
{
    const auto folder = test::uniqueTestFolder ("track-switcher-state");
    setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    {
        PluginProcessor first;
        first.prepareToPlay (48000.0, 512);
        first.ensureOwnTrack();
        auto& firstEditor = first.getOwnTrack()->editor;
        const auto key = first.getOwnTrack()->getDocumentKey();
        auto* row = TrackChooser::find (key)->getRow (&firstEditor);
        ASSERT_NE (row, nullptr);
        row->number = 5;
        row->lastUsed = 1735260000123;
        row->getReferenceToggle().setToggleState (true, juce::dontSendNotification);

        juce::MemoryBlock state;
        first.getStateInformation (state);

        PluginProcessor second;
        second.prepareToPlay (48000.0, 512);
        second.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_NE (second.getOwnTrack(), nullptr);
        ASSERT_EQ (second.getOwnTrack()->getDocumentKey(), key);
        auto* restored = TrackChooser::find (key)->getRow (&second.getOwnTrack()->editor);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->number, 5);
        EXPECT_EQ (restored->lastUsed, 1735260000123);
        EXPECT_TRUE (restored->getReferenceToggle().getToggleState());
    }
    EXPECT_EQ (TrackChooser::getNumRegistered(), 0);   // the last release deleted the switchers
    unsetenv ("XDG_CONFIG_HOME");
    folder.deleteRecursively();
}

} // namespace
} // namespace harlune
