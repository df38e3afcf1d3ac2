// The file tabs with real editors, headless: layout, opening into the empty tab or new tabs, the
// recent files, closing with the save prompt (and a save that does not happen), the edited mark
// in the window's title, drops, and closing a tab while its export runs.

#include "PromptAnswerer.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "analysis/SyntheticVoice.h"
#include "app/standalone/FileTabsPanel.h"
#include "foundation/GlobalThreadPool.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace harlune::test
{
namespace
{

using Button = PromptAnswerer::Button;

void writeWav (const juce::File& file, const std::vector<float>& samples, double rate = 44100.0)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    const float* channels[] { samples.data() };
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
}

struct NoSave final : SaveFileChooser
{
    std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
    {
        ++asked;
        return answer;
    }
    std::optional<juce::File> answer;
    int asked = 0;
};

class FileTabs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<FileTabsPanel> makePanel()
    {
        auto panel = std::make_unique<FileTabsPanel> (audio, commands, *settings);
        panel->onQuitRequested = [this] { ++quitRequests; };
        return panel;
    }

    /** A short sound file in the test's folder. */
    juce::File soundFile (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        writeWav (file, std::vector<float> (4410, 0.1f));
        return file;
    }

    static std::vector<juce::Component*> editorsOf (FileTabsPanel& panel)
    {
        std::vector<juce::Component*> editors;
        for (int i = 0; i < panel.getNumTabs(); ++i)
            editors.push_back (panel.getEditor (i));
        return editors;
    }

    static std::vector<juce::Rectangle<int>> tabBounds (FileTabsPanel& panel)
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (int i = 0; i < panel.getNumTabs(); ++i)
            bounds.push_back (panel.getTabButton (i)->getBounds());
        return bounds;
    }

    juce::File folder { uniqueTestFolder ("harlune-file-tabs") };
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    StandaloneAudio audio { *settings };
    juce::ApplicationCommandManager commands;
    int quitRequests = 0;
};

TEST_F (FileTabs, ALoneEditorFillsThePanelAndMoreShowTabsOf140Pixels)
{
    auto panel = makePanel();
    ASSERT_EQ (panel->getNumTabs(), 1);
    EXPECT_EQ (panel->getLocalBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (panel->getEditor (0)->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_FALSE (panel->getTabViewport().isVisible());

    // The first file opens in the empty tab; the second adds a tab, selected.
    panel->openFile (soundFile ("one.wav"));
    EXPECT_EQ (panel->getNumTabs(), 1);
    panel->openFile (soundFile ("two.wav"));
    ASSERT_EQ (panel->getNumTabs(), 2);
    EXPECT_TRUE (panel->getTabViewport().isVisible());
    EXPECT_EQ (tabBounds (*panel), (std::vector<juce::Rectangle<int>> { { 0, 0, 140, 24 }, { 140, 0, 140, 24 } }));
    for (auto* editor : editorsOf (*panel))
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 24, 1000, 576));
    EXPECT_EQ (panel->getSelectedEditor(), panel->getEditor (1));
    EXPECT_FALSE (panel->getEditor (0)->isVisible());
    EXPECT_EQ (panel->getTabButton (0)->title, "one.wav");
    EXPECT_EQ (panel->getTabButton (1)->title, "two.wav");
    EXPECT_EQ (panel->getTabButton (1)->getTooltip(), folder.getChildFile ("two.wav").getFullPathName());
    EXPECT_EQ (panel->getTabButton (1)->getComponentID(), "alwaysToolTip");

    // The selected editor is the first command target, the menu's and the tooltips' editor.
    EXPECT_EQ (commands.getFirstCommandTarget (0), panel->getEditor (1));
    EXPECT_EQ (panel->getApplicationMenu().getEditor(), panel->getEditor (1));
    EXPECT_EQ (panel->getToolTip().getEditor(), panel->getEditor (1));

    // Clicking the first tab selects it.
    panel->getTabButton (0)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel->getSelectedEditor(), panel->getEditor (0));
    EXPECT_TRUE (panel->getEditor (0)->isVisible());
    EXPECT_FALSE (panel->getEditor (1)->isVisible());
    EXPECT_EQ (commands.getFirstCommandTarget (0), panel->getEditor (0));

    // Two empty tabs still make a third.
    panel->addTab();
    panel->openFile (soundFile ("three.wav"));
    EXPECT_EQ (panel->getNumTabs(), 4);
}

TEST_F (FileTabs, ASelectedTabBeyondTheEdgeOfTheStripIsScrolledIntoView)
{
    // Eight tabs of 140 pixels are wider than the window's 1000: the newest lies beyond it.
    auto panel = makePanel();
    for (int i = 1; i < 9; ++i)
        panel->addTab();
    panel->resized();
    auto& strip = panel->getTabViewport();
    const auto inView = [&] (int index) {
        return strip.getViewArea().contains (panel->getTabButton (index)->getBounds());
    };
    EXPECT_EQ (panel->getSelectedEditor(), panel->getEditor (8));
    EXPECT_TRUE (inView (8));
    EXPECT_FALSE (inView (0));

    panel->getTabButton (0)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (inView (0));
    panel->getTabButton (5)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (inView (5));
}

TEST_F (FileTabs, AFailedOpenLeavesTheTabsAndTheRecentFilesAsTheyWere)
{
    auto panel = makePanel();
    const auto broken = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not a sound file"));

    // Into the only, empty tab: it stays, empty.
    {
        PromptAnswerer answerer ({ Button::first }, [&] { return editorsOf (*panel); });
        panel->openFile (broken);
        EXPECT_EQ (answerer.titles, juce::StringArray ("Error"));
    }
    EXPECT_EQ (panel->getNumTabs(), 1);
    EXPECT_FALSE (panel->getEditor (0)->getDocumentFlags().loaded);
    EXPECT_FALSE (settings->containsKey ("RecentFiles"));

    // Into a new tab: it is closed again, once, and the selection goes back.
    panel->openFile (soundFile ("good.wav"));
    const auto stored = settings->getValue ("RecentFiles");
    {
        PromptAnswerer answerer ({ Button::first }, [&] { return editorsOf (*panel); });
        panel->openFile (broken);
    }
    EXPECT_EQ (panel->getNumTabs(), 1);
    EXPECT_EQ (panel->getSelectedEditor(), panel->getEditor (0));
    EXPECT_EQ (settings->getValue ("RecentFiles"), stored);
    EXPECT_FALSE (panel->getTabViewport().isVisible());

    // Another extension, or no full path, is ignored without a word.
    for (const auto& path : { folder.getChildFile ("notes.txt").getFullPathName(), juce::String ("relative.wav"),
                              juce::String ("-NSDocumentRevisionsDebugMode YES") })
        panel->openFileIfSupported (path);
    EXPECT_EQ (panel->getNumTabs(), 1);

    // A recent entry past the end opens nothing.
    panel->openRecentFile (5);
    panel->openRecentFile (-1);
    EXPECT_EQ (panel->getNumTabs(), 1);
}

TEST_F (FileTabs, TheRecentFilesKeep25NewestFirstAndReadWindowsLineEnds)
{
    settings->setValue ("RecentFiles", "/music/a.wav\r\n/music/b.wav\r\n/music/B.wav");
    auto panel = makePanel();
    EXPECT_EQ (panel->getRecentFiles(), juce::StringArray ({ "/music/a.wav", "/music/b.wav", "/music/B.wav" }));

    // An opened file goes first; one opened again moves to the top and is held once.
    const auto one = soundFile ("one.wav");
    panel->openFile (one);
    panel->openFile (soundFile ("two.wav"));
    panel->openFile (one);
    const auto recent = panel->getRecentFiles();
    EXPECT_EQ (recent[0], one.getFullPathName());
    EXPECT_EQ (recent[1], folder.getChildFile ("two.wav").getFullPathName());
    EXPECT_EQ (recent.size(), 5);

    // A saved project's path goes first too; 26 distinct paths keep the newest 25.
    for (int i = 0; i < 26; ++i)
        panel->addToRecentFiles ("/projects/p" + juce::String (i) + ".hrp");
    const auto lines = juce::StringArray::fromLines (settings->getValue ("RecentFiles"));
    ASSERT_EQ (lines.size(), 25);
    EXPECT_EQ (lines[0], "/projects/p25.hrp");
    EXPECT_EQ (lines[24], "/projects/p1.hrp");
    EXPECT_FALSE (settings->getValue ("RecentFiles").endsWith ("\n"));

    // The newest entry opens through the editor's menu.
    const auto p = folder.getChildFile ("recent.wav");
    writeWav (p, std::vector<float> (4410, 0.1f));
    panel->addToRecentFiles (p.getFullPathName());
    const int before = panel->getNumTabs();
    panel->openRecentFile (0);
    EXPECT_EQ (panel->getNumTabs(), before + 1);
    EXPECT_EQ (panel->getSelectedEditor()->getSourceAudioPath(), p.getFullPathName());
}

TEST_F (FileTabs, ClosingTabsMovesTheSelectionToTheRightmostAndTheLastCloseAsksToQuit)
{
    auto panel = makePanel();
    auto* first = panel->getEditor (0);
    auto* second = panel->addTab();
    auto* third = panel->addTab();
    panel->resized();
    ASSERT_EQ (panel->getSelectedEditor(), third);

    // Not the selected one: the selection stays.
    panel->getTabButton (0)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel->closeTabAsking (*second, true), FileTabsPanel::CloseResult::closed);
    EXPECT_EQ (panel->getSelectedEditor(), first);
    panel->getTabButton (0)->setToggleState (false, juce::dontSendNotification);

    // The selected one of three: the rightmost left is selected.
    second = panel->addTab();
    panel->resized();
    panel->getTabButton (0)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (panel->closeTabAsking (*first, false), FileTabsPanel::CloseResult::closed);
    EXPECT_EQ (panel->getSelectedEditor(), second);
    EXPECT_EQ (commands.getFirstCommandTarget (0), second);

    // The second-last: the strip hides and the editor fills the panel.
    panel->closeTabAsking (*second, true);
    ASSERT_EQ (panel->getNumTabs(), 1);
    EXPECT_FALSE (panel->getTabViewport().isVisible());
    EXPECT_EQ (third->getBounds(), panel->getLocalBounds());
    EXPECT_EQ (panel->getApplicationMenu().getEditor(), third);
    EXPECT_EQ (quitRequests, 0);

    // The last, from its close action: the application is asked to quit.
    panel->closeTabAsking (*third, true);
    EXPECT_EQ (panel->getNumTabs(), 0);
    EXPECT_EQ (panel->getApplicationMenu().getEditor(), nullptr);
    EXPECT_EQ (quitRequests, 1);
}

TEST_F (FileTabs, AChangedDocumentIsShownAndAskedForAndASaveThatDidNotHappenKeepsItsTab)
{
    const auto unwritable = folder.getChildFile ("no such folder").getChildFile ("song.hrp");
    const auto saved = folder.getChildFile ("saved.hrp");
    struct Case
    {
        const char* what;
        std::deque<Button> answers;
        juce::String projectPath;
        std::optional<juce::File> saveAsAnswer;
        FileTabsPanel::CloseResult result;
        int promptsAndErrors;
    };
    const std::vector<Case> cases {
        { "Cancel", { Button::second }, {}, {}, FileTabsPanel::CloseResult::cancelled, 1 },
        { "No", { Button::third }, {}, {}, FileTabsPanel::CloseResult::closed, 1 },
        { "Yes, the save-as dialog dismissed", { Button::first }, {}, std::nullopt, FileTabsPanel::CloseResult::cancelled, 1 },
        { "Yes, the save failed", { Button::first, Button::first }, unwritable.getFullPathName(), {},
          FileTabsPanel::CloseResult::cancelled, 2 },
        { "Yes, saved as", { Button::first }, {}, saved, FileTabsPanel::CloseResult::closed, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto panel = makePanel();
        panel->openFile (soundFile ("take.wav"));
        auto* changed = panel->getEditor (0);
        auto* other = panel->addTab();
        panel->resized();
        NoSave chooser;
        chooser.answer = c.saveAsAnswer;
        changed->setSaveChooser (&chooser);
        changed->setProjectPath (c.projectPath);
        changed->setDocumentChangedFlag();
        ASSERT_EQ (panel->getSelectedEditor(), other);

        PromptAnswerer answerer (c.answers, [&] { return editorsOf (*panel); });
        const auto result = panel->closeTabAsking (*changed, false);
        EXPECT_EQ (result, c.result);
        ASSERT_EQ (answerer.titles.size(), c.promptsAndErrors);
        EXPECT_EQ (answerer.titles[0], c.projectPath.isEmpty() ? "Closing \"take.wav\"..." : "Closing \"song.hrp\"...");
        EXPECT_EQ (chooser.asked, c.projectPath.isEmpty() && c.answers.front() == Button::first ? 1 : 0);
        if (result == FileTabsPanel::CloseResult::cancelled)
        {
            // The document stays, shown, with its changes.
            ASSERT_EQ (panel->getNumTabs(), 2);
            EXPECT_EQ (panel->getSelectedEditor(), changed);
            EXPECT_TRUE (changed->getDocumentFlags().changed);
        }
        else
        {
            EXPECT_EQ (panel->getNumTabs(), 1);
            EXPECT_EQ (panel->getEditor (0), other);
        }
        if (c.saveAsAnswer.has_value())
        {
            EXPECT_TRUE (saved.existsAsFile());
        }
    }

    // An unchanged document is closed without a word; an empty one's prompt says "Closing...".
    auto panel = makePanel();
    auto* empty = panel->getEditor (0);
    panel->addTab();
    {
        PromptAnswerer answerer ({}, [&] { return editorsOf (*panel); });
        EXPECT_EQ (panel->closeTabAsking (*panel->getEditor (1), false), FileTabsPanel::CloseResult::closed);
        EXPECT_TRUE (answerer.titles.isEmpty());
    }
    empty->setDocumentChangedFlag();
    PromptAnswerer answerer ({ Button::second }, [&] { return editorsOf (*panel); });
    EXPECT_EQ (panel->closeTabAsking (*empty, true), FileTabsPanel::CloseResult::cancelled);
    EXPECT_EQ (answerer.titles, juce::StringArray ("Closing..."));
    EXPECT_EQ (quitRequests, 0);
}

TEST_F (FileTabs, TheWindowTitleMarksAChangedDocumentUntilItIsSaved)
{
    // A window that never goes on screen: the title is all that changes.
    juce::DocumentWindow window (FileTabsPanel::windowTitle (false), juce::Colours::black, 0, false);
    auto* panel = new FileTabsPanel (audio, commands, *settings);
    window.setContentOwned (panel, true);
    panel->openFile (soundFile ("one.wav"));
    panel->openFile (soundFile ("two.wav"));
    auto* changed = panel->getEditor (1);
    EXPECT_EQ (window.getName(), "Harlune");

    changed->setDocumentChangedFlag();
    EXPECT_EQ (window.getName(), "*Harlune");
    // A change of the other document keeps the mark; saving one of two keeps it too.
    panel->getEditor (0)->setDocumentChangedFlag();
    const auto project = folder.getChildFile ("two.hrp");
    saveProject (*changed, project);
    EXPECT_EQ (window.getName(), "*Harlune");
    saveProject (*panel->getEditor (0), folder.getChildFile ("one.hrp"));
    EXPECT_EQ (window.getName(), "Harlune");
    // The save renamed the tab and put the project first in the recent files.
    EXPECT_EQ (panel->getTabButton (1)->title, "two.hrp");
    EXPECT_EQ (panel->getRecentFiles()[1], project.getFullPathName());
    window.clearContentComponent();
}

TEST_F (FileTabs, DroppedSoundFilesOpenAndOnlyAcceptedFilesShowTheIndicator)
{
    auto panel = makePanel();
    const auto wav = soundFile ("drop.wav");
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("text");

    EXPECT_FALSE (panel->isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ text.getFullPathName(), "/x/TUNE.MID" }));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ wav.getFullPathName() }));

    // The indicator: a page outline at the drag position over the panel's gradient.
    panel->fileDragEnter ({ wav.getFullPathName() }, 300, 200);
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), false);
    const auto background = panel->getEditor (0)->createComponentSnapshot (panel->getEditor (0)->getLocalBounds(), false);
    EXPECT_NE (image.getPixelAt (300, 200), background.getPixelAt (300, 200));   // the grey fill
    EXPECT_EQ (image.getPixelAt (300, 260), background.getPixelAt (300, 260));   // below the page
    panel->fileDragExit ({});
    const auto after = panel->createComponentSnapshot (panel->getLocalBounds(), false);
    EXPECT_EQ (after.getPixelAt (300, 200), background.getPixelAt (300, 200));

    // Text files do nothing; a sound file opens into the empty tab.
    panel->filesDropped ({ text.getFullPathName() }, 10, 10);
    EXPECT_FALSE (panel->getEditor (0)->getDocumentFlags().loaded);
    panel->filesDropped ({ text.getFullPathName(), wav.getFullPathName() }, 10, 10);
    EXPECT_EQ (panel->getNumTabs(), 1);
    EXPECT_EQ (panel->getEditor (0)->getSourceAudioPath(), wav.getFullPathName());
}

TEST_F (FileTabs, ThePanelIsPaintedWithItsGradientBehindTheTabs)
{
    auto panel = makePanel();
    panel->addTab();
    panel->resized();
    juce::Image image (juce::Image::ARGB, 1000, 600, true);
    juce::Graphics g (image);
    panel->paint (g);
    // Without a brightness manager the factor is 1.25.
    EXPECT_EQ (image.getPixelAt (500, 0), juce::Colour (0xFF2D2D2D).withMultipliedBrightness (1.25f));
    EXPECT_EQ (image.getPixelAt (500, 599), juce::Colour (0xFF232323).withMultipliedBrightness (1.25f));
    const auto strip = panel->createComponentSnapshot ({ 0, 0, 320, 24 }, false);
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("file-tabs-strip.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (panel->createComponentSnapshot ({ 0, 0, 1000, 100 }, false), out);
    }
    // The two tabs are drawn over the strip: the second tab's left edge differs from the panel.
    EXPECT_NE (strip.getPixelAt (200, 12), image.getPixelAt (200, 12));
}

//==================================================================================================
// Closing while an export runs

/** An editor whose export file is the test's, and whose export thread is held at its first block
    until it is told to stop: a close always finds the export running, however fast it would be. */
class ExportingEditor final : public MainComponent
{
public:
    using MainComponent::MainComponent;
    juce::File chooseExportFile (const juce::File&, const juce::String&) override { return target; }
    RenderEditor& getRenderEditor() override
    {
        if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->getThreadName() == "Export Thread")
            while (! thread->threadShouldExit())
                juce::Thread::yield();
        return MainComponent::getRenderEditor();
    }
    juce::File target;
};

class FileTabsExport : public FileTabs
{
protected:
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
};

TEST_F (FileTabsExport, ClosingATabStopsItsExportAtOnceAndKeepsNoFile)
{
    const auto take = folder.getChildFile ("take.wav");
    std::vector<SungNote> notes;
    for (int i = 0; i < 3; ++i)
        notes.push_back ({ 200.0 + 10.0 * i, 0.2 + i * 2.0, 1.6 });
    writeWav (take, sungLine (notes, 44100.0, 7.0));

    for (const bool changed : { false, true })
    {
        SCOPED_TRACE (changed ? "changed, Cancel" : "unchanged");
        const auto target = folder.getChildFile (changed ? "cancelled.wav" : "closed.wav");
        FileTabsPanel panel (audio, commands, *settings, [&] (FileTabsPanel& p) {
            auto editor = std::make_unique<ExportingEditor> (&audio, nullptr, &p, &commands, settings.get(), false);
            editor->target = target;
            return editor;
        });
        panel.openFile (take);
        auto* editor = panel.getEditor (0);
        ASSERT_TRUE (waitUntil ([&] {
            task.timerCallback();
            return ! editor->getSession().hasPendingSources();
        }));
        panel.addTab();

        editor->showExportDialog();
        editor->getExportDialog().getExportButton().onClick();
        ASSERT_TRUE (editor->getExportTask().isExporting());
        if (changed)
            editor->setDocumentChangedFlag();

        PromptAnswerer answerer ({ Button::second }, [&] { return editorsOf (panel); });
        const auto started = std::chrono::steady_clock::now();
        const auto result = panel.closeTabAsking (*editor, false);
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        std::cout << "closing during an export took " << took << " ms\n";

        EXPECT_FALSE (target.exists());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary file left either
        if (changed)
        {
            // The export ended before the prompt; Cancel keeps the document, told of the cut.
            EXPECT_EQ (result, FileTabsPanel::CloseResult::cancelled);
            ASSERT_EQ (panel.getNumTabs(), 2);
            EXPECT_FALSE (editor->getExportTask().isExporting());
            EXPECT_EQ (editor->getLastInformation().first, "Audio Export Failed");
            ASSERT_FALSE (answerer.titles.isEmpty());
            EXPECT_EQ (answerer.titles[0], "Closing \"take.wav\"...");
        }
        else
        {
            EXPECT_EQ (result, FileTabsPanel::CloseResult::closed);
            EXPECT_EQ (panel.getNumTabs(), 1);
            EXPECT_TRUE (answerer.titles.isEmpty());
        }
    }
}

} // namespace
} // namespace harlune::test
