/*
 * Checks the look-up of a project's source audio file, which blocks in a modal window until the
 * user picks a readable file or gives up. The fake editor records what was opened, attached and
 * stored. Because askForMissingSourceFile does not return while its window is up, a timer object
 * created beforehand answers from inside the modal loop. The fixture supplies one real WAV file,
 * so a successful look-up can be told by the length of its reader.
 */
#include "support/TestFolders.h"
#include "ui/editor/project/MissingFiles.h"

#include "../InfoWindowTestSupport.h"
#include "analysis/AudioFileOpener.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct FakeSourceEditor : SourceFileEditor
{
    juce::Component& getInfoWindowParent() override { return windows.getInfoWindowParent(); }
    void clearTrackPanelMarks() override {}
    void setCommandsDisabled (bool) override {}
    bool isStandaloneEditor() const override { return true; }
    OpenFileChooser& getOpenFileChooser() override { return windows.chooser; }
    std::set<InfoWindow*>& getInformationWindows() override { return windows.windows; }

    juce::String getSourceAudioPath() const override { return sourcePath; }
    void setSourceAudioPath (const juce::String& p) override { sourcePath = p; }
    std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file) override
    {
        // Logged before the attempt, so a file that fails to open is listed as well and an empty
        // list proves that nothing was tried.
        opened.add (file.getFullPathName());
        return opener.open (file);
    }
    void attachSourceToTracks (const juce::File& file) override { attached.add (file.getFullPathName()); }
    void setDocumentLoaded() override { loaded = true; }
    void setMissingSourceFileFlag (bool m) override { missingFlag = m; }

    test::FakeInfoWindowHost windows;
    AudioFileOpener opener;
    juce::String sourcePath;
    juce::StringArray opened, attached, texts;
    bool loaded = false;
    bool missingFlag = true;
};

/** Answers the modal windows in turn, each once it is up: an entry chooses "Set Path" with that
    file, an empty one cancels; the window's text is kept. */
struct WindowAnswerer : juce::Timer
{
    // The timer runs on the message thread, so it fires while the modal loop is dispatching.
    // Create the answerer before the blocking call, and give it one answer for each window
    // expected, since a further window would get none.
    WindowAnswerer (FakeSourceEditor& e, std::vector<juce::String> a) : editor (e), answers (std::move (a)) { startTimer (5); }
    ~WindowAnswerer() override { stopTimer(); }

    void timerCallback() override
    {
        auto* w = editor.windows.shownWindow();
        // Several ticks can pass while the same window is still up; without the comparison one
        // window would use up the answers meant for the next.
        if (w == nullptr || w == answered.getComponent() || answers.empty())
            return;
        answered = w;
        for (auto* c : w->getChildren())
            if (auto* t = dynamic_cast<juce::TextEditor*> (c))
                editor.texts.add (t->getText());
        const auto next = answers.front();
        answers.erase (answers.begin());
        if (next.isEmpty())
        {
            w->close();
        }
        else
        {
            // The file must be in place before the button is pressed, because the chooser hands it
            // out during that choice.
            editor.windows.chooser.file = juce::File (next);
            w->handleChoice();
        }
    }

    FakeSourceEditor& editor;
    std::vector<juce::String> answers;
    // Becomes null when the window is deleted, so a later window created at the same address is
    // not mistaken for one already answered.
    juce::Component::SafePointer<InfoWindow> answered;
};

class MissingSourceFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        juce::WavAudioFormat wavFormat;
        auto out = std::make_unique<juce::FileOutputStream> (wav);
        // The writer takes over the stream. Both go at the end of SetUp, which completes the WAV
        // header and closes the file before a test reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wavFormat.createWriterFor (out.release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> samples (1, 1000);
        for (int i = 0; i < 1000; ++i)
            samples.setSample (0, i, 0.25f * std::sin ((float) i * 0.1f));
        writer->writeFromAudioSampleBuffer (samples, 0, 1000);
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder { test::uniqueTestFolder ("harlune-source") };
    // Built from folder, so it has to be declared after it.
    juce::File wav { folder.getChildFile ("take.wav") };
    FakeSourceEditor editor;
};

TEST_F (MissingSourceFile, AForeignPathIsNotOpenedShowsItsNameAndCancelGivesUp)
{
    editor.sourcePath = "C:\\Audio\\Session\\take.wav";
    WindowAnswerer answerer (editor, { "" });
    EXPECT_EQ (askForMissingSourceFile (editor, true, false), nullptr);
    // The stored path belongs to another system and must not reach the opener, yet the window
    // still shows the bare name cut from it.
    EXPECT_TRUE (editor.opened.isEmpty());
    ASSERT_EQ (editor.texts.size(), 1);
    EXPECT_EQ (editor.texts[0], "Could not find the source audio file:\n\ntake.wav\n\nYou can set a path where the audio file is located.");
    EXPECT_EQ (editor.sourcePath, "C:\\Audio\\Session\\take.wav");
    EXPECT_TRUE (editor.missingFlag);
}

TEST_F (MissingSourceFile, SetPathAsksAgainUntilTheFileReads)
{
    const auto junk = folder.getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("not audio"));
    editor.sourcePath = "/gone/take.wav";
    // The first window is for the stored path. Its answer exists but holds no audio, so a second
    // window follows, and that one gets the real file.
    WindowAnswerer answerer (editor, { junk.getFullPathName(), wav.getFullPathName() });
    const auto reader = askForMissingSourceFile (editor, true, true);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (editor.texts.size(), 2);
    // The second window names the file picked last, not the one the project stored.
    EXPECT_TRUE (editor.texts[1].contains ("\n\njunk.wav\n\n"));
    EXPECT_EQ (editor.sourcePath, wav.getFullPathName());
    EXPECT_EQ (editor.attached, juce::StringArray (wav.getFullPathName()));
    EXPECT_TRUE (editor.loaded);
    EXPECT_FALSE (editor.missingFlag);
}

TEST_F (MissingSourceFile, WithoutAskingOnlyTheStoredPathIsTried)
{
    editor.sourcePath = "/gone/take.wav";
    EXPECT_EQ (askForMissingSourceFile (editor, false, true), nullptr);
    // No answerer is running here, so a window put up by mistake would have nobody to answer it.
    EXPECT_EQ (editor.windows.shownWindow(), nullptr);

    editor.sourcePath = wav.getFullPathName();
    EXPECT_NE (askForMissingSourceFile (editor, false, true), nullptr);
    EXPECT_TRUE (editor.attached.isEmpty());   // only an asked look-up attaches and clears the flag
    EXPECT_TRUE (editor.missingFlag);
}

} // namespace
} // namespace harlune
