// Two plug-in instances of one document in real windows, with the real track switcher: opening
// it from a window, a click on a row moving that track into the window, the hide that waits for
// a held button, the Logic press, and screenshots of the switcher in two orders.

#include "app/plugin/PluginEditor.h"
#include "app/plugin/PluginProcessor.h"
#include "ui/editor/TrackSwitcher.h"
#include "ui/panels/trackchooser/TrackChooser.h"
#include "ui/panels/trackchooser/TrackChooserTestSupport.h"

#include "support/SteppedClock.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <optional>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

/** Two instances whose own tracks share one document key, each in a window of 1000 x 800;
    settings in a scratch folder. The switcher's clock stands still: a pointer over a row never
    outlasts its hover guard, however slowly the events arrive. */
class TrackSwitcherWindows : public ::testing::Test
{
protected:
    explicit TrackSwitcherWindows (std::optional<HostKind> host = std::nullopt)
    {
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        setHostKindOverride (host);
        TrackChooser::useClock (clock);
        for (int i = 0; i < 2; ++i)
        {
            auto& p = processors[i].emplace();
            p.ensureOwnTrack();
            p.getOwnTrack()->orderIndex = i;
            p.getOwnTrack()->hostTrackName = i == 0 ? "Lead Vocal" : "Backing";
            p.getOwnTrack()->hostTrackColour = (int32_t) (i == 0 ? 0xffd85a3c : 0xff3c9ad8);
            editors[i].emplace (p, &p.getOwnTrack()->editor);
            editors[i]->setSize (1000, 800);
            windows[i].setContentNonOwned (&*editors[i], true);
            // The second window beyond the screen's right edge, so that the pointer never
            // finds it over the first.
            windows[i].setTopLeftPosition (i == 0 ? 20 : 1700, 20);
            windows[i].setVisible (true);
        }
        EXPECT_TRUE (dispatchPendingMessages());
    }

    ~TrackSwitcherWindows() override
    {
        for (int i = 1; i >= 0; --i)
        {
            windows[i].setVisible (false);
            windows[i].clearContentComponent();
            editors[i].reset();
        }
        for (int i = 1; i >= 0; --i)
            processors[i].reset();
        TrackChooser::deleteAll();
        TrackChooser::useClock (Clock::system());
        setHostKindOverride (std::nullopt);
        unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    uint64_t key() const { return editors[0]->getDocumentKey(); }
    TrackChooser& chooser() { return *TrackChooser::find (key()); }
    MainComponent& track (int i) { return processors[i]->getOwnTrack()->editor; }

    /** A button press (after a move there) or release at a point of a component, through its
        window's peer. */
    void mouse (juce::Component& c, juce::Point<int> at, bool down)
    {
        if (down)
            move (c, at);
        auto* peer = c.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto inPeer = peer->globalToLocal (c.localPointToGlobal (at).toFloat());
        time += down ? 1000 : 50;   // never a double click
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                                down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 0.0f, 0.0f, time);
        ASSERT_TRUE (dispatchPendingMessages());
    }

    void move (juce::Component& c, juce::Point<int> at)
    {
        auto* peer = c.getPeer();
        ASSERT_NE (peer, nullptr);
        // The framework reads the pointer's place back from the X server: the pointer goes there.
        const auto screen = c.localPointToGlobal (at);
        juce::Desktop::setMousePosition (screen);
        const auto inPeer = peer->globalToLocal (screen.toFloat());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                                juce::ModifierKeys::currentModifiers.withoutMouseButtons(), 0.0f, 0.0f, time += 10);
        ASSERT_TRUE (dispatchPendingMessages());
    }

    const juce::File folder = test::uniqueTestFolder ("track-switcher-windows");
    test::SteppedClock clock;
    std::optional<PluginProcessor> processors[2];
    std::optional<PluginEditor> editors[2];
    Window windows[2];
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (TrackSwitcherWindows, BothTracksShareOneSwitcherAndTheButtonOpensIt)
{
    ASSERT_EQ (editors[0]->getDocumentKey(), editors[1]->getDocumentKey());
    ASSERT_TRUE (TrackChooser::hasRows (key()));
    EXPECT_EQ (chooser().getRows().size(), 2u);
    EXPECT_EQ (track (0).getTrackSwitchShortcutLabel(), "F1-F12");

    TrackSwitcher::get().show (key(), *editors[0], true);
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (TrackChooser::isShown (key()));
    EXPECT_EQ (chooser().getParentComponent(), &*editors[0]);
    // Two rows in 800: rows 145 high, the panel 2 x 148 + 58 = 354 high, centred.
    EXPECT_EQ (chooser().getBounds(), juce::Rectangle<int> (52, 223, 920, 354));
    EXPECT_TRUE (dispatchUntil ([this] { return chooser().hasKeyboardFocus (true); }));

    // Escape closes it, and the key goes nowhere else.
    EXPECT_TRUE (chooser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (TrackChooser::isShown (key()));
}

TEST_F (TrackSwitcherWindows, AClickOnARowMovesItsTrackIntoTheWindowAndTheOtherWindowSaysSo)
{
    TrackSwitcher::get().show (key(), *editors[0], true);
    ASSERT_TRUE (dispatchPendingMessages());
    auto* row = chooser().getRow (&track (1));
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->isShowing());

    const juce::Point<int> onOverview (row->getWidth() / 2, row->getHeight() / 2);
    mouse (*row, onOverview, true);
    EXPECT_TRUE (TrackChooser::isRowMouseDown());
    EXPECT_TRUE (track (0).isMouseButtonDownOnAnyTrackSwitcher());
    mouse (*row, onOverview, false);

    EXPECT_EQ (editors[0]->getShownEditor(), &track (1));
    EXPECT_EQ (editors[1]->getShownEditor(), nullptr);
    EXPECT_EQ (editors[1]->getMessage(), "Track moved to other window");
    EXPECT_FALSE (TrackChooser::isShown (key()));   // opened by the button: a click closes it
    EXPECT_FALSE (TrackChooser::isRowMouseDown());
}

TEST_F (TrackSwitcherWindows, AHideWhileAButtonIsHeldWaitsForTheMouseUp)
{
    TrackSwitcher::get().show (key(), *editors[0], false);
    ASSERT_TRUE (dispatchPendingMessages());
    auto* row = chooser().getRow (&track (0));
    const juce::Point<int> inRightZone (row->getWidth() - 10, 10);   // the toggle's zone: no selection

    mouse (*row, inRightZone, true);
    TrackChooser::hideForDocument (key());
    EXPECT_TRUE (TrackChooser::isShown (key()));
    EXPECT_TRUE (chooser().isHidePending());
    mouse (*row, inRightZone, false);
    EXPECT_FALSE (TrackChooser::isShown (key()));
    EXPECT_FALSE (chooser().isHidePending());
}

TEST_F (TrackSwitcherWindows, TheTrackKeysMoveATrackIntoTheWindowTheyArePressedIn)
{
    EXPECT_TRUE (editors[0]->keyPressed (juce::KeyPress (juce::KeyPress::F2Key)));
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (editors[0]->getShownEditor(), &track (1));
    EXPECT_EQ (editors[1]->getMessage(), "Track moved to other window");
}

TEST_F (TrackSwitcherWindows, ScreenshotsInHostAndCustomOrder)
{
    TrackSwitcher::get().show (key(), *editors[0], true);
    ASSERT_TRUE (dispatchPendingMessages());
    const auto daw = writePng (editors[0]->createComponentSnapshot (editors[0]->getLocalBounds()),
                               "harlune-trackswitcher-daw.png");
    EXPECT_TRUE (daw.existsAsFile());
    // The shadow's image is drawn outside the panel too.
    const auto& shadow = chooser().getShadow().getImage();
    ASSERT_TRUE (shadow.isValid());
    EXPECT_GT (shadow.getPixelAt (21, shadow.getHeight() / 2).getAlpha(), 0x10);
    EXPECT_GT (shadow.getPixelAt (27, shadow.getHeight() / 2).getAlpha(), 0x50);
    EXPECT_EQ (shadow.getPixelAt (0, 0).getAlpha(), 0);

    chooser().getSettings().setValue ("TrackChooserSorting", 3);
    chooser().loadSettings();
    chooser().positionRows();
    for (auto& [editor, row] : chooser().getRows())
        row->resized();
    ASSERT_TRUE (dispatchPendingMessages());
    const auto custom = writePng (editors[0]->createComponentSnapshot (editors[0]->getLocalBounds()),
                                  "harlune-trackswitcher-custom.png");
    EXPECT_TRUE (custom.existsAsFile());
    chooser().hide (nullptr);
}

class TrackSwitcherWindowsInLogic : public TrackSwitcherWindows
{
protected:
    TrackSwitcherWindowsInLogic() : TrackSwitcherWindows (HostKind::logicPro) {}
};

TEST_F (TrackSwitcherWindowsInLogic, APressOfTShowsTheSwitcher)
{
    ASSERT_TRUE (processors[0]->isLogicHost());
    EXPECT_TRUE (editors[0]->keyPressed (juce::KeyPress ('t')));
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (TrackChooser::isShown (key()));
    EXPECT_FALSE (chooser().isShownViaButton());
    // No T key follows within 500 ms: the switcher closes by itself.
    chooser().keyPressed (juce::KeyPress ('t'));
    auto& closeTimer = TrackChooserProbe::closeTimer (chooser());
    EXPECT_TRUE (closeTimer.isTimerRunning());
    EXPECT_EQ (closeTimer.getTimerInterval(), 500);
    closeTimer.timerCallback();   // 500 ms later
    EXPECT_FALSE (TrackChooser::isShown (key()));
}

} // namespace
} // namespace harlune
