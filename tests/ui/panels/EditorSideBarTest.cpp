// Editors built with the real panel factory: the side bar over the editor component.

#include "ui/panels/EditorSideBar.h"
#include "ui/panels/PanelFactory.h"

#include "editor/EditorTestSupport.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

class RealSideBar : public ::testing::Test
{
protected:
    static SideBar& sideBarOf (MainComponent& editor)
    {
        auto* adapter = dynamic_cast<EditorSideBar*> (&editor.getSideBar());
        EXPECT_NE (adapter, nullptr);
        return adapter->getSideBar();
    }

    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

TEST_F (RealSideBar, TheEditorRoutesItsQuestionsAndCommandsToIt)
{
    juce::ApplicationCommandManager commands;
    MainComponent editor (&standalone, nullptr, nullptr, &commands, settings.get(), false);
    auto& s = sideBarOf (editor);

    // The view commands are registered with the editor's own.
    for (juce::CommandID id : { 22, 26, 30 })
        ASSERT_NE (commands.getCommandForID (id), nullptr) << id;
    EXPECT_EQ (commands.getCommandForID (31), nullptr) << "no track name toggle in the standalone editor";
    EXPECT_TRUE (commands.invokeDirectly (25, false));
    EXPECT_TRUE (s.scaleButton.getToggleState());

    // The scale, in the track panel's packing.
    s.selectScaleRoot (7);
    s.selectScaleIndex (3);
    const auto scale = unpackScale (editor.getScale());
    EXPECT_EQ (scale.root, 7);
    EXPECT_EQ (scale.scaleIndex, 3);

    // The main voice reaches the render step.
    s.mainVoicePanSlider.setValue (-40.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getMainVoicePan(), -40.0f);
    editor.getSideBar().setMainControl (editMainPitchShift, 2.5f);
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (s.getMainVoicePitch(), 2.5f);
    EXPECT_EQ (editor.getMainVoicePitch(), 2.5f);

    EXPECT_FALSE (editor.showsMidiReference());
    EXPECT_EQ (editor.getDoubleClickSnap(), 1);
}

TEST_F (RealSideBar, TheBackgroundTrackPlaysInTheEditorsTransport)
{
    const auto folder = uniqueTestFolder ("sidebar-background");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Band.wav");
    {
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    {
        MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        auto& s = sideBarOf (editor);
        auto* adapter = dynamic_cast<EditorSideBar*> (&editor.getSideBar());
        ASSERT_NE (adapter, nullptr);

        EXPECT_FALSE (editor.hasBackgroundTrack());
        SideBarEditor& asEditor = *adapter;
        EXPECT_TRUE (asEditor.openBackgroundFile (file));
        EXPECT_TRUE (editor.hasBackgroundTrack());
        EXPECT_EQ (editor.getBackgroundTransport().getTotalLength(), 4410);

        // What the render step mixes and the export reads again.
        s.backgroundPanSlider.setValue (-30.0, juce::sendNotificationSync);
        auto mix = editor.getBackgroundTrack();
        ASSERT_EQ (mix.source, &editor.getBackgroundTransport());
        EXPECT_EQ (mix.numChannels, 1);
        EXPECT_EQ (mix.pan, -30.0f);
        ASSERT_NE (editor.getBackgroundReader(), nullptr);
        EXPECT_EQ (editor.getBackgroundReader()->lengthInSamples, 4410);
        {
            auto& transport = editor.getBackgroundTransport();
            transport.prepareToPlay (256, 44100.0);
            transport.setPosition (0.0);
            transport.start();
            juce::AudioBuffer<float> block (2, 256);
            block.clear();
            mix.source->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 256));
            transport.stop();
            EXPECT_NEAR (block.getSample (0, 100), 0.25f * std::sin (0.05f * 100.0f), 1.0e-3f) << "the file's samples";
        }
        EXPECT_FALSE (asEditor.openBackgroundFile (folder.getChildFile ("missing.wav")));
        EXPECT_TRUE (editor.hasBackgroundTrack()) << "an unreadable file leaves the track that plays";

        asEditor.removeBackgroundTrack();
        EXPECT_FALSE (editor.hasBackgroundTrack());
        EXPECT_EQ (editor.getBackgroundTrack().source, nullptr);
        EXPECT_EQ (editor.getBackgroundReader(), nullptr);
        EXPECT_FALSE (editor.isTransportPlaying());
        juce::ignoreUnused (s);
    }
    folder.deleteRecursively();
}

} // namespace
} // namespace harlune
