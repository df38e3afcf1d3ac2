// The preview and auto-cycle chooser over a stand-in side bar in real editors: its items and
// layout, availability per host, the handlers and what they write, refresh, opening and closing.

#include "ui/panels/EditorSideBar.h"
#include "ui/panels/FakeChooserOwners.h"
#include "ui/panels/PanelFactory.h"

#include "session/intake/FakeHostTrack.h"
#include "support/TestImages.h"
#include "support/Waiting.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/ToolTip.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

/** A bound host document that asks nothing of the chooser. */
class IdleBinding final : public HostDocumentBinding
{
public:
    HostTrackBinding& getTrackBinding() override { return track; }
    // There is no playback control to offer, so code that asks for one gets null.
    HostPlaybackControl* getPlaybackControl() override { return nullptr; }
    void requestHostPlaybackPosition (bool, float) override {}
    void notifyOtherEditors() override {}
    void setHostCycle (bool, double, double) override {}
    uint64_t getDocumentKey() const override { return 1; }

    // Declared before the track, whose initializer takes it.
    SimulatedHost host;
    FakeHostTrack track { host, nullptr };
};

// The two plug-in forms are built the same way; araPlugin differs only in that a host document is
// bound to its editor afterwards.
enum class Deliverable { standalone, plugin, araPlugin };

/** An editor of the given deliverable under the given host, with the stand-in side bar in it and
    the chooser of that side bar. */
struct ChooserFixture
{
    // Builds in a fixed order: host kind, editor, host document, side bar, chooser. Each step uses
    // what the one before it set up.
    explicit ChooserFixture (Deliverable d = Deliverable::standalone, HostKind host = HostKind::other)
    {
        // The override is global and covers just the construction below. The restrictions a test
        // sees later therefore rest on the host kind found while the editor was being built.
        setHostKindOverride (host);
        if (d == Deliverable::standalone)
            ownEditor = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        else
            pluginBase = std::make_unique<PluginBase> (nullptr, settings.get());
        // Cleared at once, so that a second fixture in the same test or a later test does not
        // inherit it.
        setHostKindOverride (std::nullopt);
        if (d == Deliverable::araPlugin)
            editor().setHostDocumentBinding (&binding);
        // The side bar is 240 wide, so at x = 660 it ends at the editor's right edge, 900. It is
        // 560 high, which leaves 40 px of editor below it.
        editor().setSize (900, 600);
        sideBar.setTopLeftPosition (660, 0);
        editor().addAndMakeVisible (sideBar);
        ownChooser = std::make_unique<PreviewAutoCycleChooser> (sideBar, dynamic_cast<EditorSideBar&> (editor().getSideBar()));
        sideBar.chooser = ownChooser.get();
    }
    // Undoes the links between members before the members themselves go, in the reverse of the
    // order in which they were made.
    ~ChooserFixture()
    {
        // First, because the chooser refers to the side bar and to the editor's own side bar.
        ownChooser.reset();
        editor().removeChildComponent (&sideBar);
        // The binding is declared after the plug-in and so is destroyed before it; without this
        // call the editor would be left with a pointer to a binding that is gone.
        if (pluginBase != nullptr)
            editor().setHostDocumentBinding (nullptr);
    }

    // Exactly one of the two owners is set, depending on the deliverable.
    MainComponent& editor() { return ownEditor != nullptr ? *ownEditor : pluginBase->editor; }

    // The chooser asks the editor through its side bar's editor interface.
    PanelFactory factory;
    // Declared ahead of the editors, so the factory is installed while they build their panels and
    // stays so until they are destroyed.
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    // Has to come before the editors and the side bar: they are handed this file when they are
    // built.
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    std::unique_ptr<MainComponent> ownEditor;
    std::unique_ptr<PluginBase> pluginBase;
    IdleBinding binding;
    FakePreviewSideBar sideBar { *settings };
    std::unique_ptr<PreviewAutoCycleChooser> ownChooser;
    PreviewAutoCycleChooser& chooser() { return *ownChooser; }
};

// A single press, without a drag, at the origin of the component. The tests pass it straight to
// the chooser's mouseDown, so what differs between two such clicks is the component and not the
// position.
juce::MouseEvent mouseDownOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1,
             false };
}

/** Pixels of an icon drawn in the available colour (antialiased edges included). */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // The icon's colour is told from the grey one by brightness alone: pixels above 0.6 count.
    // Callers test for none or some, since the exact number depends on the antialiasing.
    return countPixels (image.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.6f; });
}

/** The tip the program's tooltip window shows for a component while "ShowTooltips" is off. */
juce::String tipWithTooltipsOff (juce::Component& component)
{
    ToolTip window (nullptr);
    // An empty result has two causes: the component offers no tips, or the window holds its tip
    // back.
    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    return client != nullptr && window.mayShowTipFor (component) ? client->getTooltip() : juce::String();
}

TEST (PreviewAutoCycleChooser, ItemsSizeAndLayout)
{
    ChooserFixture f;
    auto& c = f.chooser();
    EXPECT_EQ (c.getWidth(), 200);
    EXPECT_EQ (c.getHeight(), 115);

    // The sign of an id tells the unit: 1 to 5 are notes, -1 to -5 are seconds. No item uses 0,
    // which a ComboBox reports when nothing is selected.
    const std::vector<std::pair<int, juce::String>> items { { 1, "+/- 1 Note" },     { 2, "+/- 2 Notes" },
                                                            { 3, "+/- 3 Notes" },    { 4, "+/- 4 Notes" },
                                                            { 5, "+/- 5 Notes" },    { -1, "+/- 0.25 sec." },
                                                            { -2, "+/- 0.5 sec." },  { -3, "+/- 1 sec." },
                                                            { -4, "+/- 2 sec." },    { -5, "+/- 3 sec." } };
    for (int box = 0; box < 2; ++box)
    {
        auto& combo = c.getExtensionComboBox (box);
        ASSERT_EQ (combo.getNumItems(), (int) items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (combo.getItemId ((int) i), items[i].first);
            EXPECT_EQ (combo.getItemText ((int) i), items[i].second);
        }
    }
    // A separator between the notes and the seconds.
    int separators = 0;
    // The box's own item count leaves separators out, which is why the menu behind it is walked
    // here.
    for (juce::PopupMenu::MenuItemIterator it (*c.getExtensionComboBox (0).getRootMenu()); it.next();)
        separators += it.getItem().isSeparator ? 1 : 0;
    EXPECT_EQ (separators, 1);

    const juce::StringArray labels { "Notes", "Notes", "Notes", "Beats", "Bars" };
    for (int row = 0; row < 5; ++row)
    {
        EXPECT_EQ (c.getRowLabel (row).getText(), labels[row]);
        // Rows are 17 px apart from y = 26. The last one starts at 26 + 17 * 4 = 94, and its 14 px
        // buttons end at 108, inside the height of 115.
        EXPECT_EQ (c.getRowLabel (row).getPosition(), juce::Point<int> (64, 26 + 17 * row));
        EXPECT_EQ (c.getPreviewButton (row).getBounds(), juce::Rectangle<int> (8, 26 + 17 * row, 14, 14));
        EXPECT_EQ (c.getAutoCycleButton (row).getBounds(), juce::Rectangle<int> (28, 26 + 17 * row, 14, 14));
        EXPECT_EQ (c.getEditingButton (row).getBounds(), juce::Rectangle<int> (47, 26 + 17 * row, 14, 14));
        // Radio groups work among siblings by id, so the three columns need different ids; with a
        // shared one, a choice in one column would clear the others.
        EXPECT_EQ (c.getPreviewButton (row).getRadioGroupId(), 10001);
        EXPECT_EQ (c.getAutoCycleButton (row).getRadioGroupId(), 10002);
        EXPECT_EQ (c.getEditingButton (row).getRadioGroupId(), 10003);
    }
    // The boxes belong to rows 1 and 2, whose buttons start at 43 and 60. Being 16 px high instead
    // of 14, the boxes start one pixel higher, at 42 and 59.
    EXPECT_EQ (c.getExtensionComboBox (0).getBounds(), juce::Rectangle<int> (108, 42, 84, 16));
    EXPECT_EQ (c.getExtensionComboBox (1).getBounds(), juce::Rectangle<int> (108, 59, 84, 16));
    EXPECT_EQ (c.getEditingSoundButton().getBounds(), juce::Rectangle<int> (103, 8, 90, 14));
    EXPECT_EQ (c.getEditingImage().getBounds(), juce::Rectangle<int> (47, 6, 14, 15));
    EXPECT_EQ (c.getPreviewImage().getComponentID(), "alwaysToolTip");
}

// Two independent rules are checked together: the host, and for one of them the missing host
// document, decides about the preview sound, while auto-cycle needs a standalone editor or a bound
// host document.
TEST (PreviewAutoCycleChooser, AvailabilityFollowsTheHostAndTheDeliverable)
{
    struct Case
    {
        Deliverable deliverable;
        HostKind host;
        juce::String restrictingHost;   // empty: the preview works
        bool autoCycle;
    };
    // GarageBand restricts the preview with or without a host document, Logic Pro only without
    // one. Auto-cycle gives the same answer for a deliverable whatever the host.
    const std::vector<Case> cases {
        { Deliverable::standalone, HostKind::other, {}, true },
        { Deliverable::plugin, HostKind::other, {}, false },
        { Deliverable::araPlugin, HostKind::other, {}, true },
        { Deliverable::plugin, HostKind::garageBand, "GarageBand", false },
        { Deliverable::araPlugin, HostKind::garageBand, "GarageBand", true },
        { Deliverable::plugin, HostKind::logicPro, "Logic Pro without ARA", false },
        { Deliverable::araPlugin, HostKind::logicPro, {}, true },
        { Deliverable::plugin, HostKind::reaper, {}, false },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.restrictingHost + (k.autoCycle ? " auto-cycle" : " no auto-cycle"));
        ChooserFixture f (k.deliverable, k.host);
        // The editing column is also disabled while this switch is off, so it has to be on for the
        // host to be the one reason left.
        f.sideBar.previewEditingSound = true;
        f.chooser().refresh();
        auto& c = f.chooser();
        const bool restricted = k.restrictingHost.isNotEmpty();
        // Has a meaning only for a restricted case; the others never read it.
        const auto message = "Not available in " + k.restrictingHost;
        EXPECT_EQ (c.getRestrictingHost(), k.restrictingHost);

        for (int row = 0; row < 5; ++row)
        {
            EXPECT_EQ (c.getPreviewButton (row).isEnabled(), ! restricted);
            EXPECT_EQ (c.getEditingButton (row).isEnabled(), ! restricted);
            EXPECT_EQ (c.getAutoCycleButton (row).isEnabled(), k.autoCycle);
        }
        EXPECT_EQ (c.getEditingSoundButton().isEnabled(), ! restricted);
        // The two sound images stay enabled even under a restriction, with the reason added to
        // their tips; the auto-cycle image is disabled along with its column.
        EXPECT_TRUE (c.getPreviewImage().isEnabled());
        EXPECT_TRUE (c.getEditingImage().isEnabled());
        EXPECT_EQ (c.getAutoCycleImage().isEnabled(), k.autoCycle);
        if (restricted)
        {
            // Read through the tooltip window with tooltips off, which shows that the reason for a
            // disabled control appears even then.
            EXPECT_EQ (tipWithTooltipsOff (c.getPreviewButton (2)), message);
            EXPECT_EQ (tipWithTooltipsOff (c.getEditingButton (0)), message);
            EXPECT_EQ (tipWithTooltipsOff (c.getEditingSoundButton()), message);
            EXPECT_EQ (tipWithTooltipsOff (c.getPreviewImage()), "Preview Sound (" + message + ")");
            EXPECT_EQ (tipWithTooltipsOff (c.getEditingImage()), "Editing Sound (" + message + ")");
        }
        else
        {
            // Ordinary tips are held back while tooltips are off, as the empty result for the
            // sound button below shows, so their text is read from the component directly.
            EXPECT_EQ (c.getPreviewButton (2).getTooltip(), "Set Preview-Sound Range");
            EXPECT_EQ (c.getEditingButton (0).getTooltip(), "Set Preview-Sound While Editing Range");
            EXPECT_EQ (c.getEditingSoundButton().getTooltip(), "Preview Sound While Editing (Shortcut: P)");
            EXPECT_EQ (tipWithTooltipsOff (c.getEditingSoundButton()), juce::String());
            EXPECT_EQ (tipWithTooltipsOff (c.getPreviewImage()), "Preview Sound (Shortcut: S)");
        }
        if (k.autoCycle)
        {
            EXPECT_EQ (c.getAutoCycleButton (1).getTooltip(), "Set Auto-Cycle Range");
            EXPECT_EQ (tipWithTooltipsOff (c.getAutoCycleImage()), "Auto-Cycle (Shortcut: A)");
        }
        else
        {
            EXPECT_EQ (tipWithTooltipsOff (c.getAutoCycleButton (1)), "Auto-Cycle not available without ARA");
            EXPECT_EQ (c.getAutoCycleImage().getTooltip(), "Auto-Cycle (Not available without ARA)");
        }

        // The icons: grey where their column cannot be used.
        const auto image = paintToImage (c);
        // Areas around the three icons in the chooser's own coordinates, above the first row at y
        // = 26, so no button of the rows is counted.
        const juce::Rectangle<int> previewIcon (9, 7, 12, 12), cycleIcon (30, 8, 11, 11), editingIcon (46, 6, 16, 15);
        EXPECT_EQ (brightPixels (image, previewIcon) > 0, ! restricted);
        EXPECT_EQ (brightPixels (image, cycleIcon) > 0, k.autoCycle);
        EXPECT_EQ (brightPixels (image, editingIcon) > 0, ! restricted);
    }
}

TEST (PreviewAutoCycleChooser, EditingSoundSwitchesTheEditingColumnAndIsWritten)
{
    ChooserFixture f;
    auto& c = f.chooser();
    f.chooser().refresh();
    ASSERT_FALSE (c.getEditingSoundButton().getToggleState());
    // Nothing restricts the preview in a standalone editor, so the column is disabled by the
    // switch alone.
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE (c.getEditingButton (row).isEnabled());
    const juce::Rectangle<int> editingIcon (46, 6, 16, 15);
    EXPECT_EQ (brightPixels (paintToImage (c), editingIcon), 0);

    c.getEditingSoundButton().triggerClick();
    // triggerClick posts the click as a message; the handler has not run until the queue is
    // dispatched.
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (f.sideBar.previewEditingSound);
    EXPECT_TRUE (f.settings->getBoolValue ("PreviewEditingSound"));
    EXPECT_EQ (f.settings->getIntValue ("PreviewEditingMode"), 1);
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE (c.getEditingButton (row).isEnabled());
    EXPECT_GT (brightPixels (paintToImage (c), editingIcon), 0);
}

TEST (PreviewAutoCycleChooser, ColumnClicksWriteTheirKeyEvenWhenUnchanged)
{
    // Pairs a settings key with the chooser's button getter and the side bar field of the same
    // column, so one loop body serves both columns.
    struct Case
    {
        const char* key;
        PreviewAutoCycleButton& (PreviewAutoCycleChooser::*button) (int);
        int FakePreviewSideBar::*mode;
    };
    const std::vector<Case> cases { { "PreviewMode", &PreviewAutoCycleChooser::getPreviewButton, &FakePreviewSideBar::previewMode },
                                    { "AutoCycleMode", &PreviewAutoCycleChooser::getAutoCycleButton, &FakePreviewSideBar::autoCycleMode } };
    for (const auto& k : cases)
    {
        ChooserFixture f;
        f.chooser().refresh();
        const int current = f.sideBar.*k.mode;
        ASSERT_TRUE ((f.chooser().*k.button) (current).getToggleState());

        (f.chooser().*k.button) (current).triggerClick();
        ASSERT_TRUE (test::dispatchPendingMessages());
        // Needed besides the value: a missing key reads as 0, which equals the auto-cycle row 0,
        // so the comparison below would pass even if nothing had been written.
        EXPECT_TRUE (f.settings->containsKey (k.key)) << k.key;
        EXPECT_EQ (f.settings->getIntValue (k.key), current);

        (f.chooser().*k.button) (4).triggerClick();
        ASSERT_TRUE (test::dispatchPendingMessages());
        EXPECT_EQ (f.sideBar.*k.mode, 4);
        EXPECT_EQ (f.settings->getIntValue (k.key), 4);
        // The radio group switches the former row off when row 4 goes on.
        EXPECT_FALSE ((f.chooser().*k.button) (current).getToggleState());
    }
}

TEST (PreviewAutoCycleChooser, RefreshShowsTheSideBarsStateAndLeavesUnknownValuesAlone)
{
    ChooserFixture f;
    auto& c = f.chooser();
    f.sideBar.previewMode = 3;
    f.sideBar.autoCycleMode = 4;
    // Box 0 takes the first id and box 1 the second: 2 is "+/- 2 Notes", -3 is "+/- 1 sec.".
    f.sideBar.add = { 2, -3 };
    c.refresh();
    EXPECT_TRUE (c.getPreviewButton (3).getToggleState());
    EXPECT_TRUE (c.getAutoCycleButton (4).getToggleState());
    EXPECT_EQ (c.getExtensionComboBox (0).getText(), "+/- 2 Notes");
    EXPECT_EQ (c.getExtensionComboBox (1).getText(), "+/- 1 sec.");
    // The toggle was off before the refresh and the side bar's value is off too, so its handler
    // had no cause to run.
    EXPECT_FALSE (f.settings->containsKey ("PreviewEditingSound"));   // the toggle did not change

    // A stored row outside 0 to 4 changes nothing; turning "Editing Sound" on through refresh runs
    // its handler, which writes what the toggle and the column show.
    f.sideBar.previewMode = 9;
    f.sideBar.previewEditingSound = true;
    c.refresh();
    EXPECT_TRUE (c.getPreviewButton (3).getToggleState());
    // The refresh did not correct the stored 9 to the row shown, although the editing-sound
    // handler ran during it.
    EXPECT_EQ (f.sideBar.previewMode, 9);
    EXPECT_TRUE (f.settings->getBoolValue ("PreviewEditingSound"));

    // A stored extension that is no item leaves its box empty; the next change stores 1 for it.
    f.sideBar.add = { 7, -2 };
    c.refresh();
    // An id without an item clears the selection, which the box reports as 0.
    EXPECT_EQ (c.getExtensionComboBox (0).getSelectedId(), 0);
    EXPECT_EQ (c.getExtensionComboBox (0).getText(), juce::String());
    c.getExtensionComboBox (1).setSelectedId (-4, juce::sendNotificationSync);
    EXPECT_EQ (f.sideBar.add, std::make_pair (1, -4));
    EXPECT_EQ (f.settings->getValue ("PreviewAutoCycleAdd"), "1,-4");
}

TEST (PreviewAutoCycleChooser, OpensBelowItsButtonAndStaysInsideTheEditor)
{
    ChooserFixture f;
    f.chooser().open();
    EXPECT_TRUE (f.sideBar.button.getToggleState());
    EXPECT_EQ (f.chooser().getParentComponent(), &f.sideBar);
    EXPECT_TRUE (f.chooser().isVisible());
    // The x and the width of 214 are the button's, not the chooser's initial 200, and the top is
    // the button's bottom, 200 + 20.
    EXPECT_EQ (f.chooser().getBounds(), juce::Rectangle<int> (13, 220, 214, 115));
    f.chooser().close();

    // 40 px above the editor's bottom: 20 px room, so the chooser moves up by 95.
    f.sideBar.closedAt = 0;
    f.sideBar.button.setTopLeftPosition (13, 540);
    f.chooser().open();
    // Directly below the button it would reach from 560 to 675. The limit is 600 - 20 = 580, so it
    // moves up by 95 to 465 and covers the button.
    EXPECT_EQ (f.chooser().getBounds(), juce::Rectangle<int> (13, 465, 214, 115));
    EXPECT_EQ (f.chooser().getBottom(), f.editor().getHeight() - 20);
}

TEST (PreviewAutoCycleChooser, EscapeAndClicksElsewhereInTheEditorCloseIt)
{
    ChooserFixture f;
    juce::Component elsewhere, outsideAnyEditor;
    // Lies inside the editor and ends at x = 200, far from the side bar at 660. The other
    // component gets no parent, so it belongs to no editor.
    elsewhere.setBounds (0, 100, 200, 200);
    f.editor().addAndMakeVisible (elsewhere);

    // The expected number of closes is a running total, so a close that reached the owner twice
    // would show up here.
    const auto expectClosed = [&] (int closes) {
        EXPECT_FALSE (f.chooser().isVisible());
        EXPECT_EQ (f.chooser().getParentComponent(), nullptr);
        EXPECT_FALSE (f.sideBar.button.getToggleState());
        EXPECT_EQ (f.sideBar.closes, closes);
    };

    f.chooser().open();
    // An unhandled key is reported as such, which leaves it to other components.
    EXPECT_FALSE (f.chooser().keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (f.chooser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    expectClosed (1);

    f.sideBar.closedAt = 0;
    f.chooser().open();
    // Its own controls, other windows and the chooser itself leave it open.
    for (auto* clicked : std::initializer_list<juce::Component*> { &f.chooser().getEditingButton (2), &f.chooser().getExtensionComboBox (0),
                                                                   &outsideAnyEditor, &f.chooser() })
        f.chooser().mouseDown (mouseDownOn (*clicked));
    EXPECT_TRUE (f.chooser().isVisible());
    f.chooser().mouseDown (mouseDownOn (elsewhere));
    expectClosed (2);
    f.editor().removeChildComponent (&elsewhere);
}

TEST (PreviewAutoCycleChooser, AClickOnItsButtonWhileOpenClosesItWithoutReopening)
{
    ChooserFixture f;
    f.chooser().open();
    ASSERT_TRUE (f.chooser().isVisible());

    // The mouse-down reaches the global listener first, then the button's click opens again.
    f.chooser().mouseDown (mouseDownOn (f.sideBar.button));
    ASSERT_FALSE (f.chooser().isVisible());
    // Stands for the button's click that follows the mouse-down. The clock has not moved since the
    // close, so no time has passed and the chooser stays shut.
    f.chooser().open();
    EXPECT_FALSE (f.chooser().isVisible());
    EXPECT_FALSE (f.sideBar.button.getToggleState());

    // 301 ms after the close a click opens it; a click while the button is on does nothing.
    f.sideBar.clock.advance (300);
    f.chooser().open();
    EXPECT_FALSE (f.chooser().isVisible());
    f.sideBar.clock.advance (1);
    f.chooser().open();
    EXPECT_TRUE (f.chooser().isVisible());
    f.chooser().close();
    // Takes the waiting time out of play, so the button's toggle state is the one thing left that
    // can stop the opening.
    f.sideBar.closedAt = 0;
    f.sideBar.button.setToggleState (true, juce::dontSendNotification);
    f.chooser().open();
    EXPECT_FALSE (f.chooser().isVisible());
}

TEST (PreviewAutoCycleChooser, TheHoveredButtonsColumnAndRowAreHighlighted)
{
    ChooserFixture f;
    auto& c = f.chooser();
    c.refresh();
    // The program's brightness setting scales what is painted, so the expected colours are scaled
    // by the same factor.
    const auto highlight = juce::Colour (0xFF4B4B4B).withMultipliedBrightness (brightnessFactor());
    const auto background = juce::Colour (0xFF282828).withMultipliedBrightness (brightnessFactor());

    auto image = paintToImage (c);
    EXPECT_EQ (image.getPixelAt (35, 5), background);
    EXPECT_EQ (image.getPixelAt (192, 50), background);

    // Sets the hover directly, so the test needs no real mouse movement.
    c.setHoveredButton (&c.getAutoCycleButton (1));
    image = paintToImage (c);
    EXPECT_EQ (image.getPixelAt (26, 5), highlight);    // the column, behind its icon
    EXPECT_EQ (image.getPixelAt (192, 50), highlight);  // row 1 reaches to the right edge less 6.5
    // Column 192 lies just right of the extension boxes, which end at 108 + 84 = 192, so they do
    // not hide the row. Height 50 is the middle of row 1 (43 to 57), and 101 that of row 4 (94 to
    // 108), which is not hovered.
    EXPECT_EQ (image.getPixelAt (192, 101), background);

    // A disabled button shows no hover (the plug-in's auto-cycle column).
    ChooserFixture plugin (Deliverable::plugin);
    plugin.chooser().refresh();
    plugin.chooser().setHoveredButton (&plugin.chooser().getAutoCycleButton (1));
    // The same pixel that was highlighted in the standalone editor above.
    EXPECT_EQ (paintToImage (plugin.chooser()).getPixelAt (26, 5), background);
}

} // namespace
} // namespace harlune
