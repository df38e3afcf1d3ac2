// The settings panel over a device manager with a fake device type: its rows, list filling, the
// apply step and what it stores; a smoke test over the real ALSA type.

#include "ui/panels/FakeAudioDevices.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/SettingsPanel.h"

#include "ui/editor/StandaloneAudio.h"

#include "support/TestImages.h"
#include "support/Waiting.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

/** A standalone editor whose processor's device manager has only the fake type; the panel is
    built as the editor builds it and shown as the editor's show step does. */
class SettingsPanelFixture : public ::testing::Test
{
protected:
    /** Puts the fake type in the manager and opens its first device with the given set-up. */
    void startDevices (std::map<juce::String, FakeDeviceOffer> devices, std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)> adjust = {})
    {
        // Read before the map is moved into the fake type below; afterwards its content can no
        // longer be relied on.
        const bool any = ! devices.empty();
        auto fake = std::make_unique<FakeAudioDeviceType>();
        fake->devices = std::move (devices);
        type = fake.get();
        manager().addAudioDeviceType (std::move (fake));
        const auto error = manager().initialise (0, 2, nullptr, false);
        // With an empty device table there is nothing to open, so the error text is left
        // unchecked. An ASSERT here ends this helper alone; the calling test runs on.
        if (any)
        {
            ASSERT_EQ (error, juce::String());
        }
        if (adjust)
        {
            // Starts from the set-up in use, so adjust changes just the fields a test cares about.
            auto setup = manager().getAudioDeviceSetup();
            adjust (setup);
            ASSERT_EQ (manager().setAudioDeviceSetup (setup, false), juce::String());
        }
    }

    juce::AudioDeviceManager& manager() { return standalone.devices; }

    // Order matters: the editor needs its size before the panel can be centred in it, and the
    // panel is added hidden so that it turns visible once it has a parent and a place. Closing
    // undoes these steps, so a test can call show again on the same panel.
    void show()
    {
        editor.setSize (900, 600);
        editor.setCommandsDisabled (true);
        editor.addChildComponent (panel);
        panel.setCentrePosition (editor.getWidth() / 2, editor.getHeight() / 2);
        panel.setVisible (true);
        panel.enterModalState (true);
    }

    bool commandsDisabled()
    {
        juce::ApplicationCommandInfo info (1);
        editor.getCommandInfo (1, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0;
    }

    // Declaration order is a rule here: the editor and the panel are handed the standalone and the
    // settings, so these must be built first and, since destruction runs backwards, destroyed
    // last.
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    MainComponent editor { &standalone, nullptr, nullptr, nullptr, settings.get(), false };
    SettingsPanel panel { editor, &standalone, *settings };
    FakeAudioDeviceType* type = nullptr;
};

// The row step is 30, so the tops are 40, 70, 100, 130 and 160. The buttons sit 32 above the
// bottom edge in both forms: 344 - 32 = 312 with the rows, 172 - 32 = 140 without them.
TEST (SettingsPanelRows, StandaloneHasTheFiveRowsAndThePluginOnlyTitleAndButtons)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);

    SettingsPanel full (editor, &standalone, *settings);
    EXPECT_EQ (full.getBounds(), juce::Rectangle<int> (0, 0, 340, 344));
    const juce::StringArray texts { "Audio Engine", "Output Device", "Samplerate", "Buffer Size", "Output Channels" };
    for (int row = 0; row < SettingsPanel::numRows; ++row)
    {
        auto r = (SettingsPanel::Row) row;
        EXPECT_EQ (full.getLabel (r).getText(), texts[row]);
        EXPECT_EQ (full.getLabel (r).getBounds(), juce::Rectangle<int> (14, 40 + 30 * row, 300, 18));
        EXPECT_EQ (full.getBox (r).getBounds(), juce::Rectangle<int> (140, 40 + 30 * row, 182, 18));
        EXPECT_EQ (full.getBox (r).getParentComponent(), &full);
    }
    EXPECT_EQ (full.getCancelButton().getBounds(), juce::Rectangle<int> (198, 312, 60, 20));
    EXPECT_EQ (full.getOkButton().getBounds(), juce::Rectangle<int> (268, 312, 60, 20));
    EXPECT_TRUE (full.getWantsKeyboardFocus());

    SettingsPanel plugin (editor, nullptr, *settings);
    EXPECT_EQ (plugin.getBounds(), juce::Rectangle<int> (0, 0, 340, 172));
    ASSERT_EQ (plugin.getNumChildComponents(), 2);
    EXPECT_EQ (plugin.getCancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (plugin.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (plugin.getOkButton().getBounds(), juce::Rectangle<int> (268, 140, 60, 20));

    // The plug-in panel paints the title strip and no audio section; OK only closes it.
    const auto image = paintToImage (plugin);
    // The first point lies in the title strip; the second is where the third row's label, at y
    // 100, would be in the full panel, so plain background there shows that no row was painted.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xFF2D2D2D).withMultipliedBrightness (1.25f));
    EXPECT_EQ (image.getPixelAt (20, 100), juce::Colour (0xFF323232).withMultipliedBrightness (1.25f));
    editor.addChildComponent (plugin);
    plugin.setVisible (true);
    // triggerClick posts a message instead of calling the handler, so the queue has to run before
    // the result is checked.
    plugin.getOkButton().triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (plugin.getParentComponent(), nullptr);
    EXPECT_FALSE (standalone.getSettingsFile().containsKey ("AudioSettings"));
}

TEST_F (SettingsPanelFixture, ShowingFillsEveryBoxFromTheRunningDevice)
{
    startDevices ({ { "Fake Out A", {} }, { "Fake Out B", {} } }, [] (auto& setup) {
        setup.sampleRate = 48000.0;
        setup.bufferSize = 512;
    });
    const int createdBefore = type->log.created;
    show();

    EXPECT_EQ (itemTexts (panel.getBox (SettingsPanel::deviceTypeRow)), juce::StringArray { "Fake Engine" });
    EXPECT_EQ (panel.getBox (SettingsPanel::deviceTypeRow).getText(), "Fake Engine");
    EXPECT_EQ (itemTexts (panel.getBox (SettingsPanel::deviceRow)), (juce::StringArray { "Fake Out A", "Fake Out B" }));
    EXPECT_EQ (panel.getBox (SettingsPanel::deviceRow).getText(), "Fake Out A");
    EXPECT_EQ (itemTexts (panel.getBox (SettingsPanel::rateRow)), (juce::StringArray { "44100", "48000", "96000" }));
    EXPECT_EQ (panel.getBox (SettingsPanel::rateRow).getText(), "48000");
    EXPECT_EQ (panel.getRates(), (std::vector<double> { 44100.0, 48000.0, 96000.0 }));
    EXPECT_EQ (panel.getBox (SettingsPanel::bufferRow).getText(), "512");
    EXPECT_EQ (itemTexts (panel.getBox (SettingsPanel::channelRow)), juce::StringArray { "1 + 2" });
    EXPECT_EQ (panel.getBox (SettingsPanel::channelRow).getText(), "1 + 2");
    // The playing device answered for itself: no second device was made (ALSA would refuse it).
    EXPECT_EQ (type->log.created, createdBefore);

    // Choosing the other device opens it briefly and closes it again.
    const auto before = type->log;
    // In a ComboBox the id 0 means no selection, so ids count from 1 and 2 is "Fake Out B". The
    // synchronous notification runs the panel's handler before the counts are read.
    panel.getBox (SettingsPanel::deviceRow).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (type->log.created, before.created + 1);
    EXPECT_EQ (type->log.opened, before.opened + 1);
    EXPECT_EQ (type->log.closed, before.closed + 1);
    // Choosing in the box is a preview: the manager keeps its device until the choice is applied.
    EXPECT_EQ (manager().getCurrentAudioDevice()->getName(), "Fake Out A");
}

// The number of pairs is the channel count halved and rounded up: 3 channels give (3 + 1) / 2 = 2
// pairs, 1 channel still gives "1 + 2", and 0 gives an empty list.
TEST_F (SettingsPanelFixture, ChannelPairsFollowTheDevicesChannelCount)
{
    struct Case
    {
        int channels;
        juce::StringArray pairs;
    };
    const std::vector<Case> cases { { 2, { "1 + 2" } }, { 3, { "1 + 2", "3 + 4" } }, { 6, { "1 + 2", "3 + 4", "5 + 6" } },
                                    { 1, { "1 + 2" } }, { 0, {} } };
    std::map<juce::String, FakeDeviceOffer> devices { { "Playing", {} } };
    for (const auto& c : cases)
    {
        FakeDeviceOffer offer;
        offer.outputChannels = c.channels;
        devices["With " + juce::String (c.channels)] = offer;
    }
    startDevices (devices);
    show();
    // The cases run in the order 2, 3, 6, 1, 0, so the list has to shrink as well as grow; items
    // left over from the six-channel device would fail the last two. setText selects the item
    // whose text matches, and the synchronous notification refills the channel box before it is
    // read.
    for (const auto& c : cases)
    {
        panel.getBox (SettingsPanel::deviceRow).setText ("With " + juce::String (c.channels), juce::sendNotificationSync);
        EXPECT_EQ (itemTexts (panel.getBox (SettingsPanel::channelRow)), c.pairs) << c.channels << " channels";
    }
}

TEST_F (SettingsPanelFixture, ThePairInUseIsSelectedAndApplyingSetsExactlyTheChosenPair)
{
    FakeDeviceOffer six;
    six.outputChannels = 6;
    startDevices ({ { "Six", six } }, [] (auto& setup) {
        // With the default flag left on, the manager would pick the channels itself and ignore the
        // mask. Pair i covers bits 2i and 2i + 1, so setting two bits from bit 2 gives 0b1100, the
        // pair with index 1, shown as "3 + 4".
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (2, 2, true);   // channels 3 and 4
    });
    show();
    EXPECT_EQ (panel.getBox (SettingsPanel::channelRow).getText(), "3 + 4");

    // No notification is needed, since applying reads the box. Index 0 becomes bits 0 and 1, 0b11,
    // and bits 2 and 3 must be gone: the mask is replaced, not added to.
    panel.getBox (SettingsPanel::channelRow).setSelectedItemIndex (0, juce::dontSendNotification);
    panel.applyAndClose();
    const auto setup = manager().getAudioDeviceSetup();
    EXPECT_FALSE (setup.useDefaultOutputChannels);
    EXPECT_EQ (setup.outputChannels.toInteger(), 0b11);
    EXPECT_EQ (manager().getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b11);
}

TEST_F (SettingsPanelFixture, WithoutAChosenPairApplyingKeepsTheChannelsInUse)
{
    // A lone channel 5 in use matches no pair, so none is selected. Applying "pair -1" would
    // clear every output channel; the channels in use stay instead.
    FakeDeviceOffer six;
    six.outputChannels = 6;
    startDevices ({ { "Six", six } }, [] (auto& setup) {
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        // Bits count from 0 and labels from 1, so bit 4 is channel 5 and the mask is 0b10000. That
        // is half of "5 + 6", which needs both bits to match.
        setup.outputChannels.setBit (4);
    });
    show();
    ASSERT_EQ (panel.getBox (SettingsPanel::channelRow).getSelectedItemIndex(), -1);
    panel.applyAndClose();
    EXPECT_EQ (manager().getAudioDeviceSetup().outputChannels.toInteger(), 0b10000);
    EXPECT_EQ (manager().getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b10000);
}

// "Preferred" keeps the fake's rates 44100, 48000 and 96000; the reported 22050 is not among them,
// so 44100 is taken. For the reported size 100 it is 2048, although 256 comes first. "First"
// offers neither 44100 nor 2048, so its first entries, 32000 and 256, are chosen.
TEST_F (SettingsPanelFixture, UnlistedCurrentValuesFallBackToThePreferredItemElseTheFirst)
{
    struct Case
    {
        juce::String device;
        FakeDeviceOffer offer;
        juce::String rate, buffer;
    };
    FakeDeviceOffer preferred, first;
    preferred.reportedRate = 22050.0;
    preferred.bufferSizes = { 256, 2048, 4096 };
    preferred.reportedBufferSize = 100;
    first.rates = { 32000.0, 88200.0 };
    first.reportedRate = 22050.0;
    first.bufferSizes = { 256, 512 };
    first.reportedBufferSize = 100;
    const std::vector<Case> cases { { "Preferred", preferred, "44100", "2048" }, { "First", first, "32000", "256" } };

    std::map<juce::String, FakeDeviceOffer> devices { { "Playing", {} } };
    for (const auto& c : cases)
        devices[c.device] = c.offer;
    startDevices (devices);
    show();
    for (const auto& c : cases)
    {
        panel.getBox (SettingsPanel::deviceRow).setText (c.device, juce::sendNotificationSync);
        EXPECT_EQ (panel.getBox (SettingsPanel::rateRow).getText(), c.rate) << c.device;
        EXPECT_EQ (panel.getBox (SettingsPanel::rateRow).getSelectedItemIndex() >= 0, true) << c.device;
        EXPECT_EQ (panel.getBox (SettingsPanel::bufferRow).getText(), c.buffer) << c.device;
    }
}

TEST_F (SettingsPanelFixture, EscapeAndCancelChangeNothing)
{
    startDevices ({ { "Fake Out A", {} } }, [] (auto& setup) { setup.sampleRate = 48000.0; });
    // Pass 0 uses Escape, pass 1 the Cancel button. Both use the same panel, so the second pass
    // also shows that a closed panel can be shown again.
    for (int way = 0; way < 2; ++way)
    {
        show();
        ASSERT_TRUE (commandsDisabled());
        // Leaves an unapplied choice in the box, which closing must not carry into the set-up: the
        // rate stays 48000, nothing is stored and the timer is not started.
        panel.getBox (SettingsPanel::rateRow).setText ("96000", juce::dontSendNotification);
        if (way == 0)
            EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            panel.getCancelButton().triggerClick();
        ASSERT_TRUE (test::dispatchPendingMessages());

        EXPECT_EQ (manager().getAudioDeviceSetup().sampleRate, 48000.0);
        EXPECT_FALSE (standalone.getSettingsFile().containsKey ("AudioSettings"));
        EXPECT_FALSE (standalone.timer.isTimerRunning());
        EXPECT_EQ (panel.getParentComponent(), nullptr);
        EXPECT_FALSE (panel.isVisible());
        EXPECT_FALSE (panel.isCurrentlyModal());
        EXPECT_FALSE (commandsDisabled());
    }
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
}

TEST_F (SettingsPanelFixture, OkAndReturnStoreTheSetUpAsOneLineOfXmlThatAFreshManagerOpens)
{
    startDevices ({ { "Fake Out A", {} }, { "Fake Out B", {} } });
    for (int way = 0; way < 2; ++way)
    {
        // Clears what the previous pass left; otherwise the key and the running timer from pass 0
        // would satisfy the checks in pass 1.
        standalone.getSettingsFile().removeValue ("AudioSettings");
        standalone.timer.stopTimer();
        show();
        if (way == 0)
        {
            // Unchanged: the set-up is still written.
            panel.getOkButton().triggerClick();
            ASSERT_TRUE (test::dispatchPendingMessages());
        }
        else
        {
            // The device goes first: its synchronous notification refills the rate and buffer
            // boxes, which would overwrite choices made there earlier.
            panel.getBox (SettingsPanel::deviceRow).setText ("Fake Out B", juce::sendNotificationSync);
            panel.getBox (SettingsPanel::rateRow).setText ("96000", juce::dontSendNotification);
            panel.getBox (SettingsPanel::bufferRow).setText ("2048", juce::dontSendNotification);
            EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        }
        const auto stored = standalone.getSettingsFile().getValue ("AudioSettings");
        EXPECT_TRUE (stored.startsWith ("<DEVICESETUP")) << stored;
        EXPECT_FALSE (stored.containsChar ('\n'));
        EXPECT_TRUE (standalone.timer.isTimerRunning());
        EXPECT_EQ (standalone.timer.getTimerInterval(), 100);
        EXPECT_EQ (panel.getParentComponent(), nullptr);
        EXPECT_FALSE (commandsDisabled());
    }

    const auto setup = manager().getAudioDeviceSetup();
    EXPECT_EQ (setup.outputDeviceName, "Fake Out B");
    EXPECT_EQ (setup.sampleRate, 96000.0);
    EXPECT_EQ (setup.bufferSize, 2048);

    juce::AudioDeviceManager fresh;
    // A manager owns its device types, so the fresh one needs its own instance; copying the device
    // table makes the stored device name findable there.
    auto freshType = std::make_unique<FakeAudioDeviceType>();
    freshType->devices = type->devices;
    fresh.addAudioDeviceType (std::move (freshType));
    const auto xml = juce::parseXML (standalone.getSettingsFile().getValue ("AudioSettings"));
    ASSERT_NE (xml, nullptr);
    // Passing the parsed state makes initialise open what was stored. "Fake Out B" is not the
    // first device in the table, so finding it open again shows that the stored state was used.
    ASSERT_EQ (fresh.initialise (0, 2, xml.get(), false), juce::String());
    const auto reopened = fresh.getAudioDeviceSetup();
    EXPECT_EQ (reopened.outputDeviceName, "Fake Out B");
    EXPECT_EQ (reopened.sampleRate, 96000.0);
    EXPECT_EQ (reopened.bufferSize, 2048);
    EXPECT_EQ (reopened.outputChannels.toInteger(), 0b11);
}

TEST_F (SettingsPanelFixture, WithoutOutputDevicesTheDeviceBoxSaysSo)
{
    startDevices ({});
    show();
    // A ComboBox keeps two placeholders, one for an empty list when it is opened and one for the
    // closed box with nothing selected, so both need the message.
    auto& box = panel.getBox (SettingsPanel::deviceRow);
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "No output device open");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No output device open");
    EXPECT_EQ (panel.getBox (SettingsPanel::rateRow).getNumItems(), 0);
    // Applying with nothing to choose keeps the manager as it is and still stores its state.
    panel.applyAndClose();
    EXPECT_EQ (manager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (standalone.getSettingsFile().containsKey ("AudioSettings"));
}

// While shown, the centre follows the editor: 1000 / 2 = 500 and 700 / 2 = 350. After close, an
// editor of 800 by 500 would put it at 400, 250, so staying at 500, 350 shows that the tie is cut.
TEST_F (SettingsPanelFixture, FollowsTheEditorsSizeWhileShown)
{
    startDevices ({ { "Fake Out A", {} } });
    show();
    editor.setSize (1000, 700);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (500, 350));
    panel.close();
    editor.setSize (800, 500);
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (500, 350));
}

TEST (SettingsPanelDeviceChanges, AnOpenPanelListsADeviceThatAppearsOrGoes)
{
    // The program's own sound over the fake type, and an editor with the real panels in it.
    PanelFactory factory;
    // Installed before the editors are built, since they get their panels through the factory; the
    // casts to SettingsPanel& below would throw if another kind of panel came back.
    ScopedPanelFactory installed { factory };
    auto settings = makeSettings();
    StandaloneAudio audio (*settings);
    auto owned = std::make_unique<FakeAudioDeviceType>();
    auto& type = *owned;
    type.devices = { { "Desk", {} } };
    audio.getDeviceManager().addAudioDeviceType (std::move (owned));
    ASSERT_EQ (audio.getDeviceManager().initialise (0, 2, nullptr, false), juce::String());

    MainComponent editor (&audio, nullptr, nullptr, nullptr, settings.get(), false);
    MainComponent closedPanelEditor (&audio, nullptr, nullptr, nullptr, settings.get(), false);
    editor.setSize (900, 600);
    audio.addEditor (editor);
    audio.addEditor (closedPanelEditor);
    editor.showSettingsPanel();
    auto& panel = dynamic_cast<SettingsPanel&> (editor.getSettingsPanel());
    auto& closedPanel = dynamic_cast<SettingsPanel&> (closedPanelEditor.getSettingsPanel());
    ASSERT_EQ (itemTexts (panel.getBox (SettingsPanel::deviceRow)), juce::StringArray ({ "Desk" }));

    // A device is plugged in: the type tells the manager, the manager its listeners.
    type.devices["Headphones"] = {};
    type.devicesChanged();
    // The change arrives as a message, so messages are run until the list matches or the wait
    // gives up.
    EXPECT_TRUE (test::dispatchUntil ([&] {
        return itemTexts (panel.getBox (SettingsPanel::deviceRow)) == juce::StringArray ({ "Desk", "Headphones" });
    }));
    EXPECT_EQ (panel.getBox (SettingsPanel::deviceRow).getText(), "Desk") << "the device in use stays chosen";
    EXPECT_EQ (closedPanel.getBox (SettingsPanel::deviceRow).getNumItems(), 0) << "a closed panel is left alone";

    // And pulled out again.
    type.devices.erase ("Headphones");
    type.devicesChanged();
    EXPECT_TRUE (test::dispatchUntil ([&] {
        return itemTexts (panel.getBox (SettingsPanel::deviceRow)) == juce::StringArray ({ "Desk" });
    }));

    // The audio object is declared before the editors and outlives them, so they are taken out of
    // it while they still exist.
    panel.close();
    audio.removeEditor (closedPanelEditor);
    audio.removeEditor (editor);
}

TEST (SettingsPanelAlsa, TheRealAlsaTypeListsADeviceWhenTheMachineHasOne)
{
    // ALSA names playback nodes like pcmC0D0p, with a final p, while capture nodes end in c, so a
    // machine with just a microphone is skipped too.
    const auto pcmNodes = juce::File ("/dev/snd").findChildFiles (juce::File::findFiles, false, "pcmC*p");
    if (pcmNodes.isEmpty())
        GTEST_SKIP() << "no sound device on this machine";

    juce::AudioDeviceManager devices;
    juce::AudioIODeviceType* alsa = nullptr;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == "ALSA")
            alsa = type;
    ASSERT_NE (alsa, nullptr);
    // JUCE requires a scan before names are asked for; the false below selects output names.
    alsa->scanForDevices();
    EXPECT_FALSE (alsa->getDeviceNames (false).isEmpty());
}

} // namespace
} // namespace harlune
