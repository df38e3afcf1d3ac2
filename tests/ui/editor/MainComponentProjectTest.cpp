// The real editor through the project commands: a sung take opened, analysed on the pool,
// edited, saved and reopened into a new editor; loading's lock contract; damaged players and
// stored output rates; unreadable and damaged audio files.

#include "EditorTestSupport.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/PitchTrackThreadJob.h"
#include "analysis/SoundFileBytes.h"
#include "analysis/SyntheticVoice.h"
#include "foundation/GlobalThreadPool.h"
#include "model/EditRecord.h"
#include "ui/editor/project/MissingFiles.h"
#include "ui/editor/project/ProjectContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace harlune::test
{
namespace
{

/** True when another thread cannot take the lock right now. */
bool isLockHeld (juce::CriticalSection& lock)
{
    // juce::CriticalSection can be entered again by the thread that already owns it, so asking
    // from the calling thread would say "free" even while that thread holds the lock. The try
    // therefore runs on a second thread.
    bool taken = false;
    std::thread probe ([&] {
        taken = lock.tryEnter();
        if (taken)
            lock.exit();
    });
    // The join comes before the read of the plain bool, which makes the probe's write visible here
    // without an atomic.
    probe.join();
    return ! taken;
}

// Writes a mono 16-bit file, replacing what was there. The old file has to go first because a
// juce::FileOutputStream on an existing file starts at its end and would append a second header
// and data. The header is completed when the writer is destroyed on return, so callers can open
// the file at once. The ASSERTs need a void function, and a failing one leaves this helper but not
// the calling test.
void writeWav (const juce::File& file, const std::vector<float>& samples, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    const float* channels[] { samples.data() };
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
}

/** The resident memory of this process in bytes. */
juce::int64 residentBytes()
{
    // Linux reports the value as a line such as "VmRSS:   20480 kB". Cutting the six characters of
    // the label and trimming leaves "20480 kB", the integer parse stops at the unit, and 20480 *
    // 1024 gives 20971520 bytes. A status without that line yields -1.
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return juce::String (line.substr (6)).trim().getLargeIntValue() * 1024;
    return -1;
}

/** The pool, the analysis task and a standalone editor's surroundings. */
class EditorProject : public ::testing::Test
{
protected:
    // GoogleTest builds a fixture anew for each test, so a test starts with its own folder, and a
    // fatal failure here skips the test body. TearDown runs after the body has returned, when the
    // editors held in its local variables are gone and no longer use files in the folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // The editor gets plain pointers to the fixture's standalone and settings, so it must be
    // destroyed before the fixture; a local variable of a test body is. The third argument is null
    // here, while the tests about tabs build their editor by hand to pass a panel in that place.
    std::unique_ptr<MainComponent> makeEditor()
    {
        return std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    }

    /** Runs the task's timer until the editor has taken in every source it waits for. */
    void analyse (MainComponent& editor)
    {
        // The deadline turns an analysis that never finishes into a failed assertion below instead
        // of a hanging test run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (2);
        while (editor.getSession().hasPendingSources() && std::chrono::steady_clock::now() < end)
        {
            // The test body keeps no message loop running, so the timer is driven by hand. The
            // short sleep between rounds leaves the pool's threads time to work.
            task.timerCallback();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        ASSERT_FALSE (editor.getSession().hasPendingSources());
    }

    /** Answers the next modal information window with its first button, noting its text. */
    void answerNextWindow (MainComponent& editor)
    {
        // The answer is only queued here, so this has to be called before the action that opens
        // the window: the message is handled while that action waits in its modal loop. It works
        // for one window, and if none is up when the message runs, nothing is noted or answered.
        // The editor is captured by reference and must still exist by then.
        juce::MessageManager::callAsync ([this, &editor] {
            for (auto* c : editor.getChildren())
                if (auto* w = dynamic_cast<InfoWindow*> (c))
                {
                    // The text is collected before the choice is handled, since the window and its
                    // children need not survive that call.
                    for (auto* child : w->getChildren())
                        if (auto* text = dynamic_cast<juce::TextEditor*> (child))
                            windowTexts.add (text->getText());
                    w->handleChoice();
                    // Leaving right after the choice avoids going on through a child list that the
                    // closing window may have changed.
                    return;
                }
        });
    }

    // Members are destroyed in reverse order, so the task goes before the pool declared above it.
    juce::File folder { uniqueTestFolder ("harlune-editor-project") };
    GlobalThreadPool pool { 2 };
    PitchTrackTask task { &PitchTrackThreadJob::make, {} };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    // Texts add up over a whole test, so one that answers several windows has to clear the list
    // between them.
    juce::StringArray windowTexts;
};

// Stands in for the save dialog: it ignores the suggested title, file and pattern and returns
// whatever the test has put in answer, which is empty until set.
struct AnsweringSaveChooser : SaveFileChooser
{
    std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
    {
        return answer;
    }
    std::optional<juce::File> answer;
};

// The round trip goes through two editors alive at the same time: the first analyses, edits and
// saves, the second opens the file, and the two are compared. The second then saves to another
// name, and both files are compared as bytes.
TEST_F (EditorProject, AnEditedTakeSavedAndReopenedComesBackWholeAndResavesByteForByte)
{
    const auto take = folder.getChildFile ("take.wav");
    writeWav (take, sungLine ({ { 220.0, 0.2, 0.6 }, { 247.0, 1.0, 0.6 }, { 262.0, 1.8, 0.6 } }, 44100.0, 3.0), 44100.0);

    auto first = makeEditor();
    ASSERT_TRUE (openFile (*first, take, false));
    analyse (*first);
    ASSERT_EQ (first->getTrackPlayers().size(), 1u);
    auto& arrangement = first->getArrangement();
    ASSERT_EQ (arrangement.clips.size(), 1u);
    auto* source = arrangement.getSource (arrangement.clips.begin()->second->sourceId);
    ASSERT_NE (source, nullptr);
    // The edit below is addressed to note 1, so an analysis that found a single note in the take
    // would leave nothing to edit.
    ASSERT_GE (source->notes.size(), 2u);

    // An edit, the controls and a harmony voice, as the panels would set them.
    {
        // The braces end the document lock right after the edit, so markDocumentChanged is called
        // without it.
        const juce::ScopedLock sl (first->getDocumentLock());
        source->applyNotePitchOffset (1, true, false, false, 2.0f);
    }
    // The edit above goes straight to the source and not through an undo step, so the document has
    // to be marked by hand. Without the mark, the check after saving that the flag is clear would
    // prove nothing.
    first->markDocumentChanged (wholeDocumentTrack, false);
    EXPECT_TRUE (first->getDocumentFlags().changed);

    SideBarProjectState side;
    side.beatsOn = true;
    side.beatText = "6/8";
    side.bpmText = "96";
    side.gridId = 3;
    side.refFreqText = "442";
    side.scaleNoteId = 4;
    side.scaleId = 2;
    side.doubleClickSnapId = 2;
    side.midiTracks = { { "Lead", { { 0.5f, 0.25f, 64, 0.75f } } } };
    side.midiTrackId = 1;
    side.showMidiReference = true;
    side.midiTranspose = -2.0;
    first->getSideBar().setProjectState (side);
    first->getSideBar().setMainControl (editMainPitchShift, 1.5f);
    // The side bar's control and the editor's value are set separately. The editor's value is what
    // getMainVoicePitch is checked against after reopening, so setting the control alone would not
    // be enough for this test.
    first->setMainControlValue (editMainPitchShift, 1.5f);
    first->setMainControlValue (editMainPan, -30.0f);
    const ControlBarProjectState bar { true, false, false, 0.8, false };
    first->getControlBar().setProjectState (bar);
    first->getHarmonyPane().addVoice (0);
    const VoiceSettings voice { 70.0f, -40.0f, 4.0f, -1.5f, 0.5f, true, false };
    first->getHarmonyPane().setVoiceSettings (0, voice);

    first->getTrackPanel().setViewState ({ 310.0, 220.0, 450.0, -40, -120 });
    // The state is read back rather than taken from the literals, because what has to survive the
    // file is what the panel really kept. Two of the literals, -40 and 310.0, are checked further
    // down so that a panel ignoring the call altogether does not pass.
    const auto view = first->getTrackPanel().getViewState();

    // These are copies, taken after the edit and before the save, so later work in the first
    // editor cannot change what the reopened notes are compared with.
    const auto editedNotes = source->notes;
    const auto editedPitch = source->pitch;

    AnsweringSaveChooser chooser;
    chooser.answer = folder.getChildFile ("song.hrp");
    saveProjectAs (*first, chooser);
    EXPECT_FALSE (first->getDocumentFlags().changed);
    EXPECT_EQ (first->getProjectPath(), chooser.answer->getFullPathName());

    // The MIDI export of the same editor writes its notes.
    const auto midi = folder.getChildFile ("take.mid");
    // The chooser is used again with a new answer. From here on it names the MIDI file, which is
    // why the project is addressed through the folder below.
    chooser.answer = midi;
    first->exportMidi (chooser);
    juce::MemoryBlock midiBytes;
    ASSERT_TRUE (midi.loadFileAsData (midiBytes));
    // A standard MIDI file begins with the chunk name "MThd". The chunk length that follows starts
    // with zero bytes, which end the text conversion, so the comparison covers just the name.
    EXPECT_EQ (midiBytes.toString().substring (0, 4), "MThd");

    // analyse is not called for this editor: the notes and the pitch compared below have to come
    // out of the project file.
    auto second = makeEditor();
    ASSERT_TRUE (openFile (*second, folder.getChildFile ("song.hrp"), false));
    EXPECT_EQ (second->getDocumentId(), first->getDocumentId());
    EXPECT_EQ (second->getSourceAudioPath(), take.getFullPathName());
    ASSERT_EQ (second->getTrackPlayers().size(), 1u);
    EXPECT_EQ (second->getTrackPlayers().begin()->second->audioPath, take.getFullPathName());
    auto& reopened = second->getArrangement();
    ASSERT_EQ (reopened.clips.size(), 1u);
    const auto* again = reopened.getSource (reopened.clips.begin()->second->sourceId);
    ASSERT_NE (again, nullptr);
    ASSERT_EQ (again->notes.size(), editedNotes.size());
    for (size_t k = 0; k < editedNotes.size(); ++k)
    {
        // Plain equality is meant here. The file has to keep the numbers exactly, and a format
        // that rounds them would fail.
        EXPECT_EQ (again->notes[k].start, editedNotes[k].start) << k;
        EXPECT_EQ (again->notes[k].end, editedNotes[k].end) << k;
        EXPECT_EQ (again->notes[k].pitch, editedNotes[k].pitch) << k;
    }
    EXPECT_EQ (again->pitch, editedPitch);

    const auto viewBack = second->getTrackPanel().getViewState();
    // std::tie compares the fields one after the other with ==, so the zoom values have to match
    // exactly too.
    EXPECT_EQ (std::tie (viewBack.horizontalZoom, viewBack.amplitudeZoom, viewBack.verticalZoom, viewBack.x, viewBack.y),
               std::tie (view.horizontalZoom, view.amplitudeZoom, view.verticalZoom, view.x, view.y));
    EXPECT_EQ (view.x, -40);
    EXPECT_DOUBLE_EQ (view.horizontalZoom, 310.0);
    EXPECT_EQ (second->getSideBar().getProjectState(), side);
    EXPECT_EQ (second->getControlBar().getProjectState(), bar);
    EXPECT_FLOAT_EQ (second->getMainVoicePitch(), 1.5f);
    EXPECT_FLOAT_EQ (second->getMainVoicePan(), -30.0f);
    ASSERT_EQ (second->getHarmonyPane().getNumVoices(), 1);
    const auto back = second->getHarmonyPane().getVoiceSettings (0);
    EXPECT_EQ (std::tie (back.volume, back.pan, back.pitch, back.formant, back.phase, back.solo, back.mute),
               std::tie (voice.volume, voice.pan, voice.pitch, voice.formant, voice.phase, voice.solo, voice.mute));
    EXPECT_EQ (second->getHarmonyVoiceCount(), 1);

    // Saved again unchanged, the file is the same to the byte.
    saveProject (*second, folder.getChildFile ("again.hrp"));
    // The two files were written by different editors under different names. Equal bytes therefore
    // mean that nothing tied to a single save, such as the file's own name or the moment of
    // writing, may go into the format.
    juce::MemoryBlock a, b;
    ASSERT_TRUE (folder.getChildFile ("song.hrp").loadFileAsData (a));
    ASSERT_TRUE (folder.getChildFile ("again.hrp").loadFileAsData (b));
    EXPECT_EQ (a, b);
}

/** A reader that notes, when it is destroyed, whether the editor's locks were held and whether
    the editor still listed a player. */
struct ProbingReader final : juce::AudioFormatReader
{
    struct Seen
    {
        // The defaults are the failing values. A reader that is never destroyed leaves { false,
        // true, true, true }, and every one of the four expectations on them fails.
        bool destroyed = false, playbackLockHeld = true, documentLockHeld = true, playersListed = true;
    };

    // The base class is given no stream to own, as the samples are made up in readSamples. The
    // fields set here describe one channel of 4096 float samples at 44100 Hz.
    ProbingReader (MainComponent& e, Seen& s) : juce::AudioFormatReader (nullptr, "probe"), editor (e), seen (s)
    {
        sampleRate = 44100.0;
        bitsPerSample = 32;
        lengthInSamples = 4096;
        numChannels = 1;
        usesFloatingPointData = true;
    }
    ~ProbingReader() override
    {
        // Runs on the thread that destroys the reader. isLockHeld asks from another thread, so a
        // lock still held by the destroying thread is noticed. The result goes into a Seen outside
        // the reader, where the test can read it after the reader is gone.
        seen = { true, isLockHeld (editor.getPlaybackLock()), isLockHeld (editor.getDocumentLock()),
                 ! editor.getTrackPlayers().empty() };
    }
    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64, int numSamples) override
    {
        // A null entry in dest marks a channel the caller does not want. Writing integer zeros is
        // right for float data as well, since 0 and 0.0f have the same bits.
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (dest[c] + startOffset, numSamples, 0);
        return true;
    }

    MainComponent& editor;
    Seen& seen;
};

// Destroying players and readers can take time, and a thread waiting for either lock would have to
// wait with it. The contract is therefore to take the data out of the editor under the locks and
// to destroy it once they are released. The reader's destructor reports which of the two happened.
TEST_F (EditorProject, LoadingTakesTheTrackDataOutUnderTheLocksAndDestroysItAfterThem)
{
    ProducerEditor editor (&standalone, *settings);
    ProbingReader::Seen seen;
    auto reader = std::make_unique<ProbingReader> (editor, seen);
    // The player gets a plain pointer and the editor becomes the owner through keepReader. Moving
    // the unique_ptr does not move the reader, so the player's pointer stays valid.
    auto player = std::make_unique<TrackPlayer> (4096, 256, reader.get(), false, 44100.0);
    editor.keepReader (std::move (reader));
    {
        // The list of players is changed with both locks held, and the braces release them before
        // stopForLoading. Were they still held by this thread, the probe would report them as held
        // whatever stopForLoading does.
        const PlaybackAndDocumentLock locks (editor);
        editor.getTrackPlayers()[0] = std::move (player);
    }

    // The checks follow directly, without dispatching messages, so the destruction has to be
    // complete when the call returns.
    editor.stopForLoading();
    EXPECT_TRUE (seen.destroyed);
    EXPECT_FALSE (seen.playbackLockHeld);
    EXPECT_FALSE (seen.documentLockHeld);
    EXPECT_FALSE (seen.playersListed);
    EXPECT_TRUE (editor.getTrackPlayers().empty());
    EXPECT_FALSE (editor.isTransportPlaying());
}

/** A project over one existing sound file with the given player record and output rate. */
juce::File writeProjectWithPlayer (const juce::File& folder, const ProjectPlayerRecord& player, double outputRate)
{
    // The sound file has the same name in every call and is written again with the same 4410
    // samples, 0.1 s at 44100 Hz. The project file gets a fresh name, so one test can call this
    // repeatedly and keep the earlier projects.
    const auto audio = folder.getChildFile ("one.wav");
    writeWav (audio, std::vector<float> (4410, 0.1f), 44100.0);
    ProjectRecord record;
    record.documentId = juce::Uuid().toString().toLowerCase();
    record.outputSampleRate = outputRate;
    record.sourceAudioPath = audio.getFullPathName();
    record.trackSection.tracks.push_back ({ 0, audio.getFullPathName(), player });
    const auto file = folder.getChildFile (juce::Uuid().toString() + ".hrp");
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns void.
    EXPECT_TRUE (writeProjectFile (file, record).wasOk());
    return file;
}

// The project claims 96000 Hz while the editor runs at 44100 Hz. The load succeeds, the editor
// keeps its own rate, and a record gathered from it afterwards says 44100, so the stored 96000
// would not be written again.
TEST_F (EditorProject, AStoredOutputRateIsReadAndDropped)
{
    const ProjectPlayerRecord player { 4096, 256, 44100.0 };
    auto editor = makeEditor();
    ASSERT_TRUE (openFile (*editor, writeProjectWithPlayer (folder, player, 96000.0), false));
    EXPECT_DOUBLE_EQ (editor->getOutputSampleRate(), 44100.0);
    ASSERT_EQ (editor->getTrackPlayers().size(), 1u);
    EXPECT_DOUBLE_EQ (editor->gatherProjectRecord()->outputSampleRate, 44100.0);
}

TEST_F (EditorProject, APlayerRecordNoPlayerCanBeMadeFromFailsTheLoadAndLeavesAnEmptyEditor)
{
    struct Case
    {
        const char* what;
        ProjectPlayerRecord player;
    };
    // The record { 4096, 256, 44100.0 } loads in the other tests. These rows change one value of
    // it, except "hop above the frame", which swaps frame and hop. The not-a-number row matters
    // because NaN makes every ordered comparison false: a test such as rate <= 0 alone would let
    // it through.
    const Case cases[] {
        { "frame size 0", { 0, 256, 44100.0 } },
        { "hop size 0", { 4096, 0, 44100.0 } },
        { "rate 0", { 4096, 256, 0.0 } },
        { "rate not a number", { 4096, 256, std::nan ("") } },
        { "rate 1 GHz", { 4096, 256, 1.0e9 } },
        { "hop above the frame", { 256, 4096, 44100.0 } },
        { "frame of 2^30", { 1 << 30, 256, 44100.0 } },
    };
    for (const auto& c : cases)
    {
        auto editor = makeEditor();
        // The output rate is a good one in all rows, which leaves the player record as the reason
        // for the refusal. The checks below make sure that no path is kept from the half-read
        // project.
        EXPECT_FALSE (openFile (*editor, writeProjectWithPlayer (folder, c.player, 44100.0), false)) << c.what;
        EXPECT_TRUE (editor->getTrackPlayers().empty()) << c.what;
        EXPECT_TRUE (editor->getProjectPath().isEmpty()) << c.what;
        EXPECT_TRUE (editor->getSourceAudioPath().isEmpty()) << c.what;
    }
}

TEST_F (EditorProject, AnUnreadableSoundFileSaysSoThroughTheEditor)
{
    const auto junk = folder.getChildFile ("noise.wav");
    juce::MemoryBlock bytes;
    // The fixed seed gives the same 3000 bytes in every run, so a failure can be repeated.
    juce::Random random (5);
    for (int i = 0; i < 3000; ++i)
        bytes.append ("\x13\x57\x9b\xdf" + (random.nextInt (4)), 1);
    ASSERT_TRUE (junk.replaceWithData (bytes.getData(), bytes.getSize()));

    auto editor = makeEditor();
    // Queued before the open, which does not return until its modal window has been answered.
    answerNextWindow (*editor);
    EXPECT_FALSE (openFile (*editor, junk, false));
    EXPECT_EQ (windowTexts, juce::StringArray { AudioFileOpener::unreadableFileMessage });
    EXPECT_FALSE (editor->getSession().hasPendingSources());
    EXPECT_TRUE (editor->getSourceAudioPath().isEmpty());
}

// The length has to come from the bytes present and not from the header. With a 44-byte header,
// 1002 samples of 2 bytes make 2048 bytes and 478 make 1000. The claims are 4294967295 bytes in
// the first file and 96 * 44100 * 2 = 8467200 in the second.
TEST_F (EditorProject, DamagedFilesThatPromiseMoreThanTheyHoldOpenWithTheirRealLengthAndLittleMemory)
{
    // The two files of a failed copy and a crashed recorder: 2 KB claiming a 4 GB data chunk, and
    // 1000 bytes of a file whose header still claims 96 s.
    struct Case
    {
        const char* name;
        WavLayout layout;
        int realSamples;
    };
    const Case cases[] {
        { "claims-4GB.wav", { .dataClaim = 0xffffffffu }, 1002 },
        { "cut-96s.wav", { .dataClaim = 96 * 44100 * 2 }, 478 },
    };
    for (const auto& c : cases)
    {
        const auto bytes = wavFile (c.layout, toneSamples16 (c.realSamples, 1));
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        auto editor = makeEditor();
        // Measured after the editor has been built, so its own memory is not counted, but opening
        // and analysis are. The limit is 64 << 20 = 67108864 bytes, far below any buffer filled to
        // the length of the 4 GB claim.
        const auto before = residentBytes();
        ASSERT_TRUE (openFile (*editor, file, false)) << c.name;
        analyse (*editor);
        const auto grown = residentBytes() - before;
        std::cout << c.name << ": resident memory grew by " << grown / 1024 << " KiB\n";
#if ! defined (__SANITIZE_THREAD__)
        // ThreadSanitizer's shadow of every new allocation counts as resident memory too.
        EXPECT_LT (grown, juce::int64 (64) << 20) << c.name;
#endif
        ASSERT_EQ (editor->getTrackPlayers().size(), 1u) << c.name;
        for (const auto& [id, player] : editor->getTrackPlayers())
            EXPECT_EQ (player->sourceReader.getSourceReader()->lengthInSamples, c.realSamples) << c.name;
    }
}

/** The standalone tab panel as far as an editor asks it. */
struct FakeTabs final : FileManagementPanel
{
    // Only counts the call and leaves the editor alive, so a test can go on asking the editor
    // after its tab was closed.
    void closeTab (MainComponent&, bool) override { ++closed; }
    int getNumTabs() const override { return tabs; }
    void updateEditedMark() override { ++marks; }
    void addToRecentFiles (const juce::String& path) override { recent.add (path); }
    // tabs is whatever the test sets and has no link to the number of editors that exist. marks
    // goes up on each update of the edited mark, whether the mark was set or cleared.
    int tabs = 1, closed = 0, marks = 0;
    juce::StringArray recent;
};

/** The text of the editor's open information window, if one is shown. */
juce::String shownWindowText (MainComponent& editor)
{
    // Unlike answerNextWindow, this leaves the window open and can be called at any time. An empty
    // result stands for no window as well as for a window without text.
    for (auto* c : editor.getChildren())
        if (auto* w = dynamic_cast<InfoWindow*> (c))
            for (auto* child : w->getChildren())
                if (auto* text = dynamic_cast<juce::TextEditor*> (child))
                    return text->getText();
    return {};
}

TEST_F (EditorProject, AnUnreadableFileClosesItsTabOnlyWhenItIsOneOfSeveralAndHrpIsComparedExactly)
{
    // A real project under an upper-case extension is opened as a sound file, and none can be read.
    const auto project = writeProjectWithPlayer (folder, { 4096, 256, 44100.0 }, 44100.0);
    const auto upper = folder.getChildFile ("song.HRP");
    // The file is renamed and its content stays a readable project, so the refusal below comes
    // from the extension being compared with its case.
    ASSERT_TRUE (project.moveFileTo (upper));
    for (const int tabCount : { 1, 2 })
    {
        // The panel is declared before the editor that points to it, so the editor is destroyed
        // first.
        FakeTabs tabs;
        tabs.tabs = tabCount;
        MainComponent editor (&standalone, nullptr, &tabs, nullptr, settings.get(), false);
        // The list belongs to the fixture and would still hold the text from the round with one
        // tab.
        windowTexts.clear();
        answerNextWindow (editor);
        EXPECT_FALSE (openFile (editor, upper, false));
        EXPECT_EQ (windowTexts, juce::StringArray { AudioFileOpener::unreadableFileMessage });
        // With one tab the editor stays, empty; with two the unreadable file's tab is closed,
        // once.
        EXPECT_EQ (tabs.closed, tabCount == 2 ? 1 : 0);
        EXPECT_TRUE (editor.getTrackPlayers().empty());
    }
}

TEST_F (EditorProject, SavingInATabClearsTheMarkAndNamesTheFileInTheRecentFiles)
{
    FakeTabs tabs;
    MainComponent editor (&standalone, nullptr, &tabs, nullptr, settings.get(), false);
    editor.markDocumentChanged (wholeDocumentTrack, false);
    EXPECT_TRUE (editor.getDocumentFlags().changed);
    // The panel is told once for the change and once more when the save clears it, which makes 2
    // below.
    EXPECT_EQ (tabs.marks, 1);

    const auto file = folder.getChildFile ("empty.hrp");
    saveProject (editor, file);
    EXPECT_FALSE (editor.getDocumentFlags().changed);
    EXPECT_EQ (tabs.marks, 2);
    EXPECT_EQ (tabs.recent, juce::StringArray { file.getFullPathName() });
    // A document without any track is still written as a complete project that reads back.
    EXPECT_EQ (readProjectFile (file, {}).status, ProjectReadStatus::loaded);
}

// Three edits are pushed: one saved before its notice is delivered, one delivered after the save,
// and one left queued while the editor is destroyed. The order of pushUndoStep, saveProject and
// dispatchPendingMessages is what is under test.
TEST_F (EditorProject, AnEditsWaitingMarkIsTakenInBeforeSavingClearsItAndGoesWithItsEditor)
{
    EditRecord edit;
    edit.kind = editNotePitch;
    edit.id = 0;
    const auto file = folder.getChildFile ("edited.hrp");
    {
        FakeTabs tabs;
        MainComponent editor (&standalone, nullptr, &tabs, nullptr, settings.get(), false);
        // The session tells the edit from the message loop; a save that comes first takes the
        // mark in before it clears it, so none comes after it.
        editor.getArrangement().pushUndoStep ({ edit }, 0);
        saveProject (editor, file);
        EXPECT_FALSE (editor.getDocumentFlags().changed);
        ASSERT_TRUE (dispatchPendingMessages());
        EXPECT_FALSE (editor.getDocumentFlags().changed) << "a mark from before the save";
        // One update for the mark taken in by the save and one for clearing it. A third would mean
        // that the queued notice still arrived.
        EXPECT_EQ (tabs.marks, 2);

        editor.getArrangement().pushUndoStep ({ edit }, 0);
        ASSERT_TRUE (dispatchPendingMessages());
        EXPECT_TRUE (editor.getDocumentFlags().changed) << "an edit after the save";

        // An editor destroyed with a notice queued: nothing is told to it afterwards.
        editor.getArrangement().pushUndoStep ({ edit }, 0);
        // Makes sure a notice really is waiting when the scope ends; otherwise the dispatch below
        // would have nothing to deliver and would pass for no reason.
        ASSERT_TRUE (editor.getSession().hasQueuedNotices());
    }
    // By now the editor and its tab panel are both destroyed, so a notice still delivered would
    // reach dead objects.
    ASSERT_TRUE (dispatchPendingMessages());
}

// A backslash is an ordinary character in a file name on this platform, so the stored path has no
// folders as far as the file system is concerned. The window must nevertheless show "song.wav" and
// not the whole text.
TEST_F (EditorProject, ABackslashSourcePathIsNotOpenedItsLastElementIsShownAndCancelFailsTheLoad)
{
    ProjectRecord record;
    record.documentId = juce::Uuid().toString().toLowerCase();
    record.sourceAudioPath = "C:\\Takes\\song.wav";
    record.trackSection.tracks.push_back ({ 0, {}, { 4096, 256, 44100.0 } });
    const auto file = folder.getChildFile ("windows.hrp");
    ASSERT_TRUE (writeProjectFile (file, record).wasOk());

    auto editor = makeEditor();
    // An earlier path is set so that a load that is cancelled can be seen to leave it alone.
    editor->setProjectPath ("/earlier/project.hrp");
    juce::String asked;
    // Runs inside openFile, while the window is up. The text is read first, as it is gone with the
    // window. The captured locals are alive because openFile has not returned yet.
    juce::MessageManager::callAsync ([&] {
        asked = shownWindowText (*editor);
        for (auto* c : editor->getChildren())
            if (auto* w = dynamic_cast<InfoWindow*> (c))
                w->close();   // "Cancel"
    });
    EXPECT_FALSE (openFile (*editor, file, false));
    EXPECT_EQ (asked, "Could not find the source audio file:\n\nsong.wav\n\nYou can set a path where the audio file is located.");
    EXPECT_EQ (editor->getProjectPath(), "/earlier/project.hrp");
    EXPECT_TRUE (editor->getTrackPlayers().empty());
    // The flag stays set after the cancel, although nothing was loaded.
    EXPECT_TRUE (editor->getDocumentFlags().missingSourceFile);
}

// Two tracks go different ways. Both start parked with their clips among removedClips; track 0 is
// brought into play when its file appears, and track 1 is given up while its clip remains.
TEST_F (EditorProject, WaitingTransferTracksAreFoundOneByOneAndDiscardKeepsTheirClips)
{
    // A record of a real analysed take, turned into two tracks recorded to transfer files that are
    // not there yet.
    const auto take = folder.getChildFile ("take.wav");
    writeWav (take, sungLine ({ { 220.0, 0.2, 0.6 } }, 44100.0, 1.0), 44100.0);
    auto analysed = makeEditor();
    ASSERT_TRUE (openFile (*analysed, take, false));
    analyse (*analysed);
    auto record = analysed->gatherProjectRecord();
    ASSERT_EQ (record->trackSection.tracks.size(), 1u);
    ASSERT_EQ (record->clips.count (0), 1u);
    record->documentId = juce::Uuid().toString().toLowerCase();
    record->sourceAudioPath = {};
    const auto transferA = folder.getChildFile ("transfer-a.wav"), transferB = folder.getChildFile ("transfer-b.wav");
    record->trackSection.tracks[0].path = transferA.getFullPathName();
    record->trackSection.tracks.push_back (record->trackSection.tracks[0]);
    record->trackSection.tracks[1].trackId = 1;
    record->trackSection.tracks[1].path = transferB.getFullPathName();
    // The second track gets a copy of the clip under its own number, so that each parked track has
    // one waiting clip.
    record->clips[1] = record->clips[0];
    const auto file = folder.getChildFile ("transfers.hrp");
    ASSERT_TRUE (writeProjectFile (file, *record).wasOk());

    // In a plug-in the load keeps the tracks waiting and only sets the flag.
    PluginBase base (nullptr, settings.get());
    auto& editor = base.editor;
    ASSERT_TRUE (openFile (editor, file, false));
    EXPECT_TRUE (editor.getDocumentFlags().missingTransferFiles);
    EXPECT_TRUE (editor.getTrackPlayers().empty());
    // Nothing is dropped for the missing files: no player is in play, but two are parked and two
    // clips wait.
    EXPECT_EQ (editor.getParkedTrackPlayers().size(), 2u);
    EXPECT_EQ (editor.getArrangement().removedClips.size(), 2u);

    askForMissingTransferFiles (editor);
    EXPECT_TRUE (shownWindowText (editor).contains ("    transfer-a.wav\n    transfer-b.wav\n")) << shownWindowText (editor);

    // One file arrives; "Retry" takes it into play and asks for the other alone.
    ASSERT_TRUE (take.copyFileTo (transferA));
    // The null case keeps an empty window list from being dereferenced and lets the assertion
    // report it.
    auto* window = editor.getInformationWindows().empty() ? nullptr : *editor.getInformationWindows().begin();
    ASSERT_NE (window, nullptr);
    // The test plays the button itself: the callback gets the result, 0 for "Retry", and then the
    // window is closed. The window must outlive the callback, since it is passed on to
    // closeInfoWindow. The single window left afterwards is the new question about the second
    // file.
    missingTransferFilesCallback (0, &editor, window);
    closeInfoWindow (editor, *window, 0);
    EXPECT_EQ (editor.getTrackPlayers().count (0), 1u);
    EXPECT_TRUE (editor.getTrackPlayers()[0]->sourceReader.hasSource());
    EXPECT_NE (editor.getArrangement().getClip (0), nullptr);
    ASSERT_EQ (editor.getInformationWindows().size(), 1u);
    const auto again = shownWindowText (editor);
    EXPECT_FALSE (again.contains ("transfer-a.wav")) << again;
    EXPECT_TRUE (again.contains ("    transfer-b.wav\n")) << again;

    // "Discard": the waiting player goes, its clip stays among the waiting clips.
    window = *editor.getInformationWindows().begin();
    // The pointer was fetched again, as the first window is closed. The result -1 is the "Discard"
    // answer.
    missingTransferFilesCallback (-1, &editor, window);
    closeInfoWindow (editor, *window, -1);
    EXPECT_TRUE (editor.getParkedTrackPlayers().empty());
    EXPECT_FALSE (editor.getDocumentFlags().missingTransferFiles);
    EXPECT_EQ (editor.getArrangement().removedClips.count (1), 1u);
    EXPECT_TRUE (editor.getInformationWindows().empty());
}

TEST_F (EditorProject, OverlappingClipsSavedAndReopenedCoverTheSameFrames)
{
    // A plug-in document of one analysed take placed twice, the second time half a second later.
    const auto take = folder.getChildFile ("take.wav");
    writeWav (take, sungLine ({ { 220.0, 0.2, 0.6 } }, 44100.0, 1.0), 44100.0);
    auto analysed = makeEditor();
    ASSERT_TRUE (openFile (*analysed, take, false));
    analyse (*analysed);
    auto record = analysed->gatherProjectRecord();
    ASSERT_EQ (record->clips.count (0), 1u);
    record->documentId = juce::Uuid().toString().toLowerCase();
    record->sourceAudioPath = {};
    record->trackSection.tracks.push_back (record->trackSection.tracks[0]);
    record->trackSection.tracks[1].trackId = 1;
    // The assignment returns the new entry, so later refers to clip 1 and the shifts below leave
    // clip 0 where it was.
    auto& later = record->clips[1] = record->clips[0];
    // Position and both end times move by the same 0.5, which keeps the clip's length. With a take
    // of 1 s, the second clip begins halfway through the first, and the two overlap.
    later.position += 0.5;
    later.endTime += 0.5;
    later.hostEndTime += 0.5;
    later.name = "Clip 2";
    const auto placed = folder.getChildFile ("placed.hrp");
    ASSERT_TRUE (writeProjectFile (placed, *record).wasOk());

    // The state before saving: the first clip brought on top from the clip-order menu, which
    // covers the frames of the second where the two overlap.
    PluginBase before (nullptr, settings.get());
    ASSERT_TRUE (openFile (before.editor, placed, false));
    before.editor.getTrackPanel().changeClipOrder (0, true);
    const auto& arrangement = before.editor.getArrangement();
    ASSERT_EQ (arrangement.clips.size(), 2u);
    // A copy of the covered ranges, to be compared with another editor's. It must not be empty, or
    // two clips that cover nothing would compare equal and the test would say nothing.
    const auto covered = arrangement.getClip (1)->hiddenRanges;
    ASSERT_FALSE (covered.empty());
    EXPECT_TRUE (arrangement.getClip (0)->hiddenRanges.empty());
    const auto hiddenNotes = before.editor.getTrackPanel().noteHidden;
    ASSERT_NE (std::find (hiddenNotes.begin(), hiddenNotes.end(), true), hiddenNotes.end());

    const auto saved = folder.getChildFile ("saved.hrp");
    saveProject (before.editor, saved);
    PluginBase after (nullptr, settings.get());
    ASSERT_TRUE (openFile (after.editor, saved, false));
    const auto& reopened = after.editor.getArrangement();
    ASSERT_EQ (reopened.clips.size(), 2u);
    // Both sides are checked: clip 1 is covered over the same ranges and clip 0, on top, is not
    // covered at all. A file that lost the order chosen above could not give both.
    EXPECT_EQ (reopened.getClip (1)->hiddenRanges, covered);
    EXPECT_TRUE (reopened.getClip (0)->hiddenRanges.empty());
    EXPECT_EQ (after.editor.getTrackPanel().noteHidden, hiddenNotes);
}

TEST_F (EditorProject, OpenInformationWindowsStayCentredWhenTheEditorIsResized)
{
    auto editor = makeEditor();
    showInfoWindow (*editor, 1, "Damaged Data...", "Harlune could not load the project because the data is damaged.", false, nullptr);
    ASSERT_EQ (editor->getInformationWindows().size(), 1u);
    auto* window = *editor->getInformationWindows().begin();
    // Half of an editor 1000 wide and 600 high.
    EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (500, 300));
    const auto size = window->getBounds().withZeroOrigin();
    editor->setSize (1301, 777);
    // 1301 / 2 and 777 / 2 in whole numbers are 650 and 388. The odd sizes pin down the rounding,
    // and the window moves without changing its own size.
    EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (650, 388));
    EXPECT_EQ (window->getBounds().withZeroOrigin(), size);
}

TEST_F (EditorProject, APluginsStateReaderLooksTheBindingsUpInItsSourceTableAndDamageOnlySetsTheFlag)
{
    ProjectRecord record;
    record.documentId = juce::Uuid().toString().toLowerCase();
    record.trackSection.sourceBindings = { { 0, "source-a" }, { 1, "source-b" } };
    record.trackSection.keyTracks = { { "source-a", 0 }, { "source-b", 1 } };
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (writeProjectContainer (bytes, record));

    PluginBase base (nullptr, settings.get());
    auto& editor = base.editor;
    // The table is passed in by the caller and filled up by the reader: source-a is known and
    // keeps 0x77, while source-b is not and gets an entry with 0.
    HostSourceTable sources { { "source-a", 0x77 } };
    // The false means the stream reads from the memory of bytes without copying it, so bytes has
    // to outlive the stream.
    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    ASSERT_TRUE (readProject (editor, in, sources));
    EXPECT_EQ (sources, (HostSourceTable { { "source-a", 0x77 }, { "source-b", 0 } }));
    // The editor has no tracks at all, yet the bindings and key tracks it read have to be kept and
    // given back for the next save.
    const auto back = editor.gatherProjectRecord();
    EXPECT_EQ (back->trackSection.sourceBindings, record.trackSection.sourceBindings);
    EXPECT_EQ (back->trackSection.keyTracks, record.trackSection.keyTracks);
    EXPECT_FALSE (editor.getDocumentFlags().damagedData);

    // A flipped byte: nothing loads, no window, the flag waits for the registry.
    juce::MemoryBlock damaged (bytes.getData(), bytes.getDataSize());
    // XOR with 0x40 flips a single bit, in a copy, so the good bytes stay as they were.
    static_cast<char*> (damaged.getData())[30] ^= 0x40;
    // A fresh editor, so that whatever is found in it cannot be left over from the good load
    // above.
    PluginBase other (nullptr, settings.get());
    juce::MemoryInputStream damagedIn (damaged, false);
    EXPECT_FALSE (readProject (other.editor, damagedIn, sources));
    EXPECT_TRUE (other.editor.getDocumentFlags().damagedData);
    EXPECT_TRUE (other.editor.getInformationWindows().empty());
    // Even the document id of the damaged project must not have been taken over.
    EXPECT_NE (other.editor.getDocumentId(), record.documentId);
}

TEST_F (EditorProject, ASecondSoundFileInAPluginReplacesTheTracksAndSourcesBeforeItsAnalysis)
{
    const auto first = folder.getChildFile ("first.wav"), second = folder.getChildFile ("second.wav");
    writeWav (first, sungLine ({ { 220.0, 0.2, 0.6 } }, 44100.0, 1.0), 44100.0);
    writeWav (second, sungLine ({ { 330.0, 0.1, 0.5 } }, 44100.0, 0.8), 44100.0);
    PluginBase base (nullptr, settings.get());
    auto& editor = base.editor;
    ASSERT_TRUE (openFile (editor, first, false));
    analyse (editor);
    ASSERT_EQ (editor.getTrackPlayers().size(), 1u);

    ASSERT_TRUE (openFile (editor, second, false));
    // Opening a sound file returns before its analysis. At this point the first file's track, clip
    // and source are already gone and the path names the second, while its player appears only
    // after analyse.
    EXPECT_TRUE (editor.getTrackPlayers().empty());
    EXPECT_TRUE (editor.getArrangement().clips.empty());
    EXPECT_TRUE (editor.getArrangement().sources.empty());
    EXPECT_EQ (editor.getSourceAudioPath(), second.getFullPathName());
    analyse (editor);
    ASSERT_EQ (editor.getTrackPlayers().size(), 1u);
    EXPECT_EQ (editor.getTrackPlayers().begin()->second->audioPath, second.getFullPathName());
}

// No sound is compared here. The test gives a load and the audio callback the chance to meet, and
// a mistake shows as a crash or as a report when built with ThreadSanitizer.
TEST_F (EditorProject, TheAudioCallbackPlaysOnWhileLoadsReplaceTheTracks)
{
    // Each load stops the transport; the callback keeps asking for blocks all the while, as a
    // device does, and the render step runs on the pool: neither may meet a player going away.
    auto owned = makeEditor();
    auto& editor = *owned;
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 256);
        while (! done.load())
        {
            editor.getSession().getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
            ++blocks;
        }
    });
    for (int load = 0; load < 12; ++load)
    {
        // Started again in each round so that a load finds the transport playing.
        editor.setTransportState (true);
        ASSERT_TRUE (openFile (editor, writeProjectWithPlayer (folder, { 4096, 256, 44100.0 }, 44100.0), false)) << load;
        ASSERT_EQ (editor.getTrackPlayers().size(), 1u);
    }
    done = true;
    // The thread uses the editor, so it has to be finished before the editor is destroyed at the
    // end of the test.
    audio.join();
    // Confirms that the callback ran at all; without a single block the loads would have had no
    // competition.
    EXPECT_GT (blocks.load(), 0);
}

TEST_F (EditorProject, AFailedExportIsShownInAnInformationWindow)
{
    auto editor = makeEditor();
    // The call returns with the window still open, so the test can inspect it directly and needs
    // no queued answer.
    editor->showInformation ("Audio Export Failed", "Writing out.wav failed (is the disk full?).");
    ASSERT_EQ (editor->getInformationWindows().size(), 1u);
    EXPECT_EQ ((*editor->getInformationWindows().begin())->getMode(), 0);
    EXPECT_EQ (shownWindowText (*editor), "Writing out.wav failed (is the disk full?).");
}

} // namespace
} // namespace harlune::test
