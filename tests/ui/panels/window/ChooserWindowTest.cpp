// The side bar's two popups, a scale menu and the settings panel in a real window, written out
// as screenshots; the scale box's menu opened and dismissed through the framework.

#include "../FakeAudioDevices.h"
#include "../FakeChooserOwners.h"

#include "support/Waiting.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/panels/EditorSideBar.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/SettingsPanel.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

// The name shown is fixed and no title bar buttons are requested (the 0). The close handler is
// empty because nothing here closes the window by hand, and the base class's own handler asserts
// when it is reached.
struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    // An output stream opened on an existing file starts writing at its end, so the file of an
    // earlier run goes first. Otherwise the new image would land behind the old one and viewers
    // would still show the old picture.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}

/** A side bar's look behind the stand-ins: its grey column with a few captions. */
struct SideBarBackdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF303030));
        g.setColour (juce::Colour (0xFFF0F0F0));
        g.setFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain));
        g.drawText ("Scale", 13, 40, 200, 16, juce::Justification::left);
        g.drawText ("Preview", 13, 180, 200, 16, juce::Justification::left);
    }
};

/** A standalone editor in a window, 900 x 600. */
struct EditorWindow
{
    // The editor gets its size before it becomes the content, because the window then fits itself
    // to the content (the true). Messages are dispatched last so that the window is up before a
    // test looks at it.
    EditorWindow()
    {
        editor.setSize (900, 600);
        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        EXPECT_TRUE (dispatchPendingMessages());
    }
    // The window does not own the editor, so it lets go of it here, before the members are
    // destroyed.
    ~EditorWindow() { window.clearContentComponent(); }

    /** Puts a side bar stand-in at the editor's right, over a backdrop. */
    void addSideBar (juce::Component& sideBar)
    {
        // 660 + 240 = 900, so the column ends flush with the editor's right edge. The backdrop is
        // added first and therefore lies behind the side bar, which takes the same bounds.
        backdrop.setBounds (660, 0, 240, 600);
        editor.addAndMakeVisible (backdrop);
        sideBar.setBounds (backdrop.getBounds());
        editor.addAndMakeVisible (sideBar);
    }

    // Starts 20 px left of the side bar, at 640 instead of 660, so that a strip of the editor is
    // in the picture too.
    juce::Image snapshotOfSideBar() { return editor.createComponentSnapshot ({ 640, 0, 260, 600 }); }

    // The order of the members matters. The factory is installed, and the standalone and the
    // settings exist, before the editor that is handed their addresses. Destruction runs the other
    // way, so the window goes first and the factory last.
    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    MainComponent editor { &standalone, nullptr, nullptr, nullptr, settings.get(), false };
    SideBarBackdrop backdrop;
    Window window;
};

TEST (ChooserWindow, PreviewAndAutoCycleChooserOverASideBar)
{
    EditorWindow w;
    FakePreviewSideBar sideBar (*w.settings);
    w.addSideBar (sideBar);
    PreviewAutoCycleChooser chooser (sideBar, dynamic_cast<EditorSideBar&> (w.editor.getSideBar()));
    sideBar.chooser = &chooser;
    sideBar.previewEditingSound = true;
    sideBar.previewMode = 2;
    sideBar.add = { 3, -1 };
    chooser.open();
    // No mouse is involved, so the hover is set directly to get it into the screenshots.
    chooser.setHoveredButton (&chooser.getPreviewButton (2));
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (chooser.isShowing());
    writePng (w.snapshotOfSideBar(), "harlune-preview-chooser.png");
    // The popup alone, drawn at four times its size so that single pixels can be judged.
    writePng (chooser.createComponentSnapshot (chooser.getLocalBounds(), true, 4.0f), "harlune-preview-chooser-x4.png");
    chooser.close();
    // Closing the popup must also leave the side bar's button switched off.
    EXPECT_FALSE (sideBar.button.getToggleState());
}

TEST (ChooserWindow, RestrictedPreviewChooserInAPlugIn)
{
    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    // The host override is in force only while the plug-in base is constructed. It is lifted right
    // after, since it is not tied to an object here and would otherwise reach the tests that
    // follow.
    setHostKindOverride (HostKind::garageBand);
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    setHostKindOverride (std::nullopt);
    base.editor.setSize (900, 600);
    Window window;
    // EditorWindow builds a standalone editor, so this test repeats its steps by hand around the
    // plug-in's editor, including the release of the content at the end.
    window.setContentNonOwned (&base.editor, true);
    window.setVisible (true);
    SideBarBackdrop backdrop;
    backdrop.setBounds (660, 0, 240, 600);
    base.editor.addAndMakeVisible (backdrop);
    FakePreviewSideBar sideBar (*settings);
    sideBar.setBounds (backdrop.getBounds());
    base.editor.addAndMakeVisible (sideBar);
    PreviewAutoCycleChooser chooser (sideBar, dynamic_cast<EditorSideBar&> (base.editor.getSideBar()));
    sideBar.chooser = &chooser;
    chooser.open();
    ASSERT_TRUE (dispatchPendingMessages());
    writePng (chooser.createComponentSnapshot (chooser.getLocalBounds(), true, 4.0f), "harlune-preview-chooser-garageband-x4.png");
    chooser.close();
    window.clearContentComponent();
}

TEST (ChooserWindow, DetectedScalesOverASideBar)
{
    EditorWindow w;
    FakeScaleSideBar sideBar (w.editor);
    w.addSideBar (sideBar);
    // Each candidate is a root, a scale index and a score, listed from the best score down.
    sideBar.candidates = { { 2, 0, 0.873f }, { 11, 1, 0.861f }, { 7, 0, 0.702f }, { 4, 1, 0.655f },
                           { 9, 0, 0.512f }, { 6, 1, 0.433f } };
    DetectedScalesChooser popup (sideBar);
    popup.open();
    popup.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (popup.isShowing());
    // Two Down presses end on the second candidate, { 11, 1, 0.861 }. The preview carries its root
    // and scale, not its score.
    EXPECT_EQ (sideBar.previews.back(), std::make_pair (11, 1));
    writePng (w.snapshotOfSideBar(), "harlune-detected-scales.png");
    writePng (popup.createComponentSnapshot (popup.getLocalBounds(), true, 3.0f), "harlune-detected-scales-x3.png");
    popup.close (false);

    // Many candidates: the popup stops 18 px above the editor's bottom and scrolls.
    sideBar.candidates.assign (40, ScaleCandidate { 5, 2, 0.3f });
    sideBar.closedAt = 0;
    popup.open();
    ASSERT_TRUE (dispatchPendingMessages());
    // The popup's bounds are relative to the side bar, so they are converted to the editor's
    // coordinates first: 600 - 18 = 582.
    EXPECT_EQ (w.editor.getLocalArea (&sideBar, popup.getBounds()).getBottom(), 582);
    writePng (w.snapshotOfSideBar(), "harlune-detected-scales-many.png");
    popup.close (false);
}

TEST (ChooserWindow, ScaleBoxMenuMarksItsItemAndAppliesWhenDismissed)
{
    EditorWindow w;
    FakeScaleSideBar sideBar (w.editor);
    w.addSideBar (sideBar);
    // Set silently, so that the previews and applies recorded below come from the menu alone.
    sideBar.noteBox.setSelectedId (4, juce::dontSendNotification);   // "D"

    sideBar.noteBox.showPopup();
    // Plain pointers into the box's own menu, which keeps the items alive. They are used only
    // until the menu is dismissed.
    std::vector<ScaleMenuItem*> items;
    for (juce::PopupMenu::MenuItemIterator it (*sideBar.noteBox.getRootMenu()); it.next();)
        if (auto* item = dynamic_cast<ScaleMenuItem*> (it.getItem().customComponent.get()))
            items.push_back (item);
    // An assertion and not an expectation, because items 3 and 5 are indexed below.
    ASSERT_EQ (items.size(), 13u);
    for (auto* item : items)
        EXPECT_EQ (item->isSelected, item->getItemId() == 4) << item->getText();
    // The menu opens from a posted call and previews the scale of its ticked item as it shows.
    ASSERT_TRUE (dispatchUntil ([&] { return items[3]->isShowing() && ! sideBar.previews.empty(); }));
    // Item 3 has id 4 and previews root 2. The second number stays at -2 while no scale has been
    // chosen in this test.
    EXPECT_EQ (sideBar.previews, (std::vector<std::pair<int32_t, int32_t>> { { 2, -2 } }));

    // The menu's highlight reaches the item when it repaints.
    sideBar.previews.clear();
    // Item 5 lies two places after item 3, so its root is 4 instead of 2.
    static_cast<juce::PopupMenu::CustomComponent*> (items[5])->setHighlighted (true);   // "E"
    ASSERT_TRUE (dispatchUntil ([&] { return ! sideBar.previews.empty(); }));
    EXPECT_EQ (sideBar.previews, (std::vector<std::pair<int32_t, int32_t>> { { 4, -2 } }));
    // The items live in the menu's own window and not in the editor, so the picture is taken from
    // their top level component.
    writePng (items[3]->getTopLevelComponent()->createComponentSnapshot (items[3]->getTopLevelComponent()->getLocalBounds()),
              "harlune-scale-menu.png");

    // The dismissal is reported through the message loop, hence the wait. It must apply exactly
    // once and leave "D" selected, although "E" was highlighted last: a highlight only previews.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (dispatchUntil ([&] { return ! sideBar.applies.empty(); }));
    EXPECT_EQ (sideBar.applies, (std::vector<std::pair<bool, bool>> { { true, true } }));
    EXPECT_EQ (sideBar.noteBox.getSelectedId(), 4);
}

TEST (ChooserWindow, SettingsPanelStandaloneAndPlugIn)
{
    EditorWindow w;
    // The devices are filled in while the test still holds the type, because the device manager
    // takes it over below.
    auto type = std::make_unique<FakeAudioDeviceType> ("ALSA");
    FakeDeviceOffer six;
    six.outputChannels = 6;
    type->devices = { { "default", {} }, { "hw:CARD=PCH,DEV=0", six } };
    w.standalone.devices.addAudioDeviceType (std::move (type));
    // An empty string means success. No inputs and two outputs are asked for, without a saved
    // state.
    ASSERT_EQ (w.standalone.devices.initialise (0, 2, nullptr, false), juce::String());

    SettingsPanel panel (w.editor, &w.standalone, *w.settings);
    // Added hidden, so that it is in place before it first shows.
    w.editor.addChildComponent (panel);
    panel.setCentrePosition (450, 300);
    panel.setVisible (true);
    panel.enterModalState (true);
    // The device box may fill only after some messages have run, so the test polls for its text.
    ASSERT_TRUE (dispatchUntil ([&] { return panel.getBox (SettingsPanel::deviceRow).getText().isNotEmpty(); }));
    EXPECT_EQ (panel.getBox (SettingsPanel::deviceRow).getText(), "default");
    writePng (w.editor.createComponentSnapshot (panel.getBounds().expanded (16)), "harlune-settings-standalone.png");
    panel.close();

    // The null standalone makes this the plug-in's variant of the panel. The first panel is closed
    // by now, so the two do not overlap in the picture.
    SettingsPanel plugin (w.editor, nullptr, *w.settings);
    w.editor.addChildComponent (plugin);
    plugin.setCentrePosition (450, 300);
    plugin.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());
    writePng (w.editor.createComponentSnapshot (plugin.getBounds().expanded (16)), "harlune-settings-plugin.png");
    plugin.close();
}

TEST (ChooserWindow, SettingsPanelWithoutAnOutputDevice)
{
    EditorWindow w;
    // The type is registered without giving it a device, so the result of initialise() is not
    // checked, unlike in the test above.
    w.standalone.devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> ("ALSA"));
    w.standalone.devices.initialise (0, 2, nullptr, false);
    SettingsPanel panel (w.editor, &w.standalone, *w.settings);
    w.editor.addChildComponent (panel);
    panel.setCentrePosition (450, 300);
    panel.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());
    writePng (panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f), "harlune-settings-no-device.png");
    panel.close();
}

} // namespace
} // namespace harlune
