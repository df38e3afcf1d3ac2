// The views around the track panel in a real window, laid out as the editor lays out its upper
// area: the time bar above the track view, the note ruler at its left, the overview below with
// its frame and play head, over an analysed vocal. A screenshot, and the overview's re-rendering
// rule, which acts only on a showing panel.

#include "ui/views/EditorViews.h"
#include "ui/views/NoteBar.h"
#include "ui/views/OverviewPanel.h"
#include "ui/views/TimeBar.h"

#include "../ViewTestSupport.h"
#include "ui/trackpanel/AnalysedVocal.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"
#include "ui/widgets/BrightnessManager.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <optional>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

struct NoRecording : OverviewEditor
{
    RecordingLevels getRecordingLevels() const override { return {}; }
};

/** The editor's background, as the editor paints it. */
struct EditorArea : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2e2e2e).withMultipliedBrightness (brightnessFactor())); }
};

/** An editor area W x H without side bar: the control bar's 90 rows left empty, the time-ruler
    viewport at (36, 50, W - 46, 34), the upper area from y 84 holding the note-ruler viewport
    (0, 0, 36, U.h - V), the track viewport (36, 0, U.w - 36, U.h - V) and the overview
    (5, U.h - V + 5, U.w - 15, V - 10), with V = round (0.13 H) limited to 90 .. 160. */
struct ShownViews
{
    static constexpr int W = 1200, H = 700;

    ShownViews()
    {
        brightness.emplace();
        const int V = juce::jlimit (90, 160, (int) std::lround (0.13 * H));
        const juce::Rectangle<int> upper (0, 84, W, H - 84);

        editorArea.setSize (W, H);
        editorArea.addAndMakeVisible (upperArea);
        upperArea.setBounds (upper);
        upperArea.addAndMakeVisible (noteRulerViewport);
        upperArea.addAndMakeVisible (panelFixture.viewport);
        noteRulerViewport.setScrollBarsShown (false, false);
        timeRulerViewport.setScrollBarsShown (false, false);
        editorArea.addAndMakeVisible (timeRulerViewport);

        noteBar.emplace (panel(), panelFixture.viewport);
        timeBar.emplace (timeBarEditor, panel(), panelFixture.viewport);
        overview.emplace (noRecording, panel(), panelFixture.viewport);
        overview->setInteractive (true);
        noteRulerViewport.setViewedComponent (&*noteBar, false);
        timeRulerViewport.setViewedComponent (&*timeBar, false);
        upperArea.addAndMakeVisible (*overview);

        noteRulerViewport.setBounds (0, 0, 36, upper.getHeight() - V);
        panelFixture.viewport.setBounds (36, 0, W - 36, upper.getHeight() - V);
        timeRulerViewport.setBounds (36, 50, W - 46, 34);
        overview->setBounds (5, upper.getHeight() - V + 5, W - 15, V - 10);

        window.setContentNonOwned (&editorArea, true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        window.toFront (true);
    }

    ~ShownViews()
    {
        window.clearContentComponent();
        noteRulerViewport.setViewedComponent (nullptr, false);
        timeRulerViewport.setViewedComponent (nullptr, false);
        overview.reset();
        timeBar.reset();
        noteBar.reset();
    }

    TrackPanel& panel() { return *panelFixture.panel; }
    bool shown() { return dispatchUntil ([&] { return window.getPeer() != nullptr && overview->isShowing(); }); }

    std::optional<BrightnessManager> brightness;   // before the overview, which listens to it
    test::PanelFixture panelFixture { false, W - 36, 525 };
    test::FakeTimeBarEditor timeBarEditor;
    NoRecording noRecording;
    EditorArea editorArea;
    juce::Component upperArea;
    juce::Viewport noteRulerViewport, timeRulerViewport;
    std::optional<NoteBar> noteBar;
    std::optional<TimeBar> timeBar;
    std::optional<OverviewPanel> overview;
    Window window;
};

TEST (ViewsWindow, TheOverviewRendersOnlyWhenFlaggedOrWhenTheBrightnessChanges)
{
    ShownViews f;
    f.panelFixture.addSource (0, test::makeSource (3000, { { 100, 300, 60.0f }, { 400, 600, 62.5f } }));
    f.panelFixture.addClip (1, 0, 0.0, 0.0, 10.0);
    f.panel().arrangementChanged (true, true, false);
    ASSERT_TRUE (f.shown());
    ASSERT_TRUE (dispatchPendingMessages());
    f.overview->changeListenerCallback (nullptr);   // the flag left by the arrangement change
    ASSERT_TRUE (f.overview->getImage().isValid());
    EXPECT_FALSE (f.panel().overviewDirty);

    // A change message without the flag (the play head moving) keeps the image.
    const auto image = f.overview->getImage();
    f.panel().setPlayheadPosition (3.0f);
    f.overview->changeListenerCallback (&f.panel().notesChangedBroadcaster);
    EXPECT_EQ (f.overview->getImage(), image);

    // The flag renders anew and is cleared.
    f.panel().overviewDirty = true;
    f.overview->changeListenerCallback (&f.panel().notesChangedBroadcaster);
    EXPECT_NE (f.overview->getImage(), image);
    EXPECT_FALSE (f.panel().overviewDirty);

    // So does a brightness change, which the manager tells synchronously.
    const auto second = f.overview->getImage();
    f.brightness->setBrightness (1.3f);
    EXPECT_NE (f.overview->getImage(), second);
    f.brightness->setBrightness (1.0f);
}

TEST (ViewsWindow, AnalysedVocalWithTimeBarNoteRulerAndOverviewScreenshot)
{
    ShownViews f;
    const double length = 40.0;
    ASSERT_TRUE (test::analyseInto (f.panelFixture.arrangement, test::generatedMelody (length, 7), length));
    auto& p = f.panel();
    p.showBeats = true;
    p.arrangementChanged (true, true, false);
    ASSERT_TRUE (f.shown());

    // Zoomed in on 12 s from 4 s, with a cycle range 6 .. 10 s and the play head at 8 s.
    p.zoomToTimeRange (4.0f, 16.0f);
    p.scrollToTimeAndMeanPitch (true, 4.0f);
    f.timeBar->cycleRange = f.timeBar->dragRange = { 6.0f, 10.0f };
    f.timeBar->cycleEnabled = true;
    p.setPlayheadPosition (8.0f);
    p.overviewDirty = true;
    p.notesChangedBroadcaster.sendSynchronousChangeMessage();
    ASSERT_TRUE (dispatchPendingMessages());

    // The rulers follow the panel; the frame covers the visible part.
    EXPECT_EQ (f.timeBar->getX(), p.getX());
    EXPECT_EQ (f.timeBar->getWidth(), p.getWidth());
    EXPECT_EQ (f.noteBar->getY(), p.getY());
    const auto [left, right] = f.overview->getFrame();
    const float w = (float) f.overview->getWidth();
    EXPECT_NEAR (left / w * p.timelineLength, 4.0f, 0.1f);
    EXPECT_NEAR (right / w * p.timelineLength, 4.0f + (float) f.panelFixture.viewport.getViewWidth() / p.pixelsPerSecond, 0.1f);
    EXPECT_EQ (f.overview->getPlayHead().getX(), (int) std::lround (w * 8.0f / p.timelineLength));

    const auto shot = f.window.createComponentSnapshot (f.window.getLocalBounds());
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-views.png");
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {}); folder.isNotEmpty())
        file = juce::File (folder).getChildFile ("harlune-views.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    // The cycle range is drawn in the time bar's lower half at 7 s.
    const auto bar = f.timeBar->getScreenPosition() - f.window.getScreenPosition();
    const auto cycle = shot.getPixelAt (bar.x + (int) (7.0f * p.pixelsPerSecond), bar.y + 26);
    const auto plain = shot.getPixelAt (bar.x + (int) (12.0f * p.pixelsPerSecond), bar.y + 26);
    EXPECT_GT (cycle.getBrightness(), plain.getBrightness() + 0.1f) << cycle.toString() << " " << plain.toString();
}

TEST (ViewsWindow, TheEditorsRenderCallRebuildsTheOverviewOnlyWhileItShows)
{
    test::PanelFixture fixture { false, 800, 400 };
    fixture.addSource (0, test::makeSource (3000, { { 100, 300, 60.0f }, { 400, 600, 62.5f } }));
    fixture.addClip (1, 0, 0.0, 0.0, 10.0);
    fixture.panel->arrangementChanged (true, true, false);
    ASSERT_TRUE (dispatchPendingMessages());
    fixture.panel->overviewDirty = false;

    OverviewView view ({}, *fixture.panel, fixture.viewport);
    EditorArea area;
    area.setSize (800, 500);
    area.addAndMakeVisible (fixture.viewport);
    fixture.viewport.setBounds (36, 0, 764, 420);
    area.addAndMakeVisible (view.getComponent());
    view.getComponent().setBounds (5, 425, 785, 70);

    view.renderOverview();   // not on screen: nothing to show
    EXPECT_FALSE (view.getPanel().getImage().isValid());

    Window window;
    window.setContentNonOwned (&area, true);
    window.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr && view.getComponent().isShowing(); }));
    view.renderOverview();
    const auto first = view.getPanel().getImage();
    EXPECT_TRUE (first.isValid());
    view.renderOverview();
    EXPECT_NE (view.getPanel().getImage(), first);   // a new image each time it is asked
    window.clearContentComponent();
}

} // namespace
} // namespace harlune
