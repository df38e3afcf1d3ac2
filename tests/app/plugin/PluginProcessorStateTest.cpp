/*
 * Checks how a plugin instance stores its state for the host and restores it, and how it handles
 * track numbers, track properties from the host and bus layouts. The helpers build a state from
 * the inside out: documentPayload writes the editor's document, goldenPayload appends the switcher
 * bytes, tempo list and track number, and container adds the mode word, digest and compression.
 * Tests feed such a block to setStateInformation, then look at the track, the shared tempo map and
 * the bytes getStateInformation returns. Instances alive together share their numbering, so the
 * order in which processors are made and given state matters. A recording switcher from the
 * fixture is in place until a test installs nullptr.
 */
#include "PluginTestSupport.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/SyntheticVoice.h"
#include "foundation/SerializationStreams.h"
#include "ui/editor/project/ProjectCommands.h"
#include "ui/editor/project/ProjectPayload.h"
#include "ui/panels/trackchooser/TrackChooser.h"
#include "ui/panels/trackchooser/TrackChooserTrackComponent.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <thread>

namespace harlune::test
{

namespace
{
    // Opaque bytes for the recording switcher to take in and give back. There are 13 of them, the
    // length of one row of the real switcher, which the new instance test counts on too.
    const std::vector<unsigned char> switcherState { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0 };

    /** The tempo list of two records and the filled flag, as the stored state lays it out. */
    const std::vector<unsigned char> tempoList {
        0x02, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5e, 0x40,  0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x40,  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40,  0x03, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
        0x01,
    };

    /** The own track's number after the tempo list: 3. */
    const std::vector<unsigned char> instanceNumber { 0x03, 0x00, 0x00, 0x00 };

    /** The document payload of an empty editor with the given id and version: no tracks, and
        the view, side bar and control bar as a new editor has them. */
    juce::MemoryBlock documentPayload (const juce::String& id, int version = ProjectRecord::currentVersion,
                                       double rate = 48000.0, bool neverLoaded = false)
    {
        // These values have to equal what an editor writes by itself, because the tests compare
        // whole payloads byte for byte. If a new editor gets a different default, the matching
        // field here must follow.
        ProjectRecord record;
        record.documentId = id;
        record.outputSampleRate = rate;
        record.horizontalZoom = 350.0;
        record.amplitudeZoom = 500.0;
        record.verticalZoom = 250.0;
        record.viewY = -18;
        record.colourRelativeToNote = true;
        record.beatsOn = true;
        record.useHostTempo = true;
        record.beatText = "4/4";
        record.bpmText = "120.00";
        record.gridId = 1;
        record.chromaticOn = true;
        record.refFreqText = "440";
        record.scaleNoteId = 1;
        record.scaleId = 1;
        record.doubleClickSnapId = 1;
        record.mainVoiceVolume = 100.0f;
        record.noteModeOn = true;
        // Only a document that was never loaded carries this point. The golden document is stored
        // without it and must come back without it, so the default leaves the list empty.
        if (neverLoaded)
            record.harmonyTimelines = { { { 0.0f, 0.0f } } };   // a new editor's one harmony point
        juce::MemoryBlock block;
        {
            // The inner scope ends the stream before the block is used: a MemoryOutputStream may
            // grow its block beyond the written data and trims it when it is destroyed.
            juce::MemoryOutputStream out (block, false);
            writeProjectPayload (out, record);
        }
        if (version != ProjectRecord::currentVersion)
        {
            // The payload opens with its format version, an int32 little-endian.
            auto* bytes = static_cast<unsigned char*> (block.getData());
            // Lowest byte first: version 2 becomes 02 00 00 00. Patching the finished payload
            // leaves the rest in the current layout, so only the version number can be the reason
            // for a refusal.
            for (int i = 0; i < 4; ++i)
                bytes[i] = (unsigned char) ((version >> (8 * i)) & 0xff);
        }
        return block;
    }

    /** The host's block, put together here: mode word 4, the MD5 of the deflated payload (by the
        framework's digest), then the payload deflated at level 1 into a zlib stream. */
    juce::MemoryBlock container (const juce::MemoryBlock& payload)
    {
        juce::MemoryBlock compressed;
        {
            // The sink is declared before the compressor and so outlives it, and both are gone
            // before the digest is taken over the compressed bytes.
            juce::MemoryOutputStream sink (compressed, false);
            juce::GZIPCompressorOutputStream zlib (sink, 1, 15);
            zlib.write (payload.getData(), payload.getSize());
            // Flushing a GZIPCompressorOutputStream finishes the zlib stream, so nothing more may
            // be written to it afterwards.
            zlib.flush();
        }
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        const unsigned char mode[] = { 4, 0, 0, 0 };
        out.write (mode, 4);
        // The digest covers the compressed bytes, not the plain payload, so it can be checked
        // before anything is inflated. It takes 16 bytes, which puts the deflated data at offset
        // 20.
        const auto digest = juce::MD5 (compressed).getRawChecksumData();
        out.write (digest.getData(), digest.getSize());
        out.write (compressed.getData(), compressed.getSize());
        // The stream is still alive when the block is returned, so the flush is what trims the
        // block to the bytes written. Spare room at its end would make comparisons with a stored
        // state fail.
        out.flush();
        return block;
    }

    /** withNumber false: a state written before the own track's number was kept. */
    juce::MemoryBlock goldenPayload (const juce::String& id = "golden-document", int version = ProjectRecord::currentVersion,
                                     bool withNumber = true)
    {
        // The parts have no names or offsets of their own; their order is the format. The document
        // comes first, then the switcher's bytes, the tempo list and last the track number, which
        // older states lack.
        auto payload = documentPayload (id, version);
        payload.append (switcherState.data(), switcherState.size());
        payload.append (tempoList.data(), tempoList.size());
        if (withNumber)
            payload.append (instanceNumber.data(), instanceNumber.size());
        return payload;
    }

    // Reads the tempo map with key 0, the one used by tracks whose host gave no track id. Without
    // such a map the list is empty and filled is false, so filled is set on both paths.
    std::vector<TempoRecord> sharedTempoList (bool& filled)
    {
        auto& registry = TimeMapRegistry::getInstance();
        // The registry's lock is held until the records have been copied into the return value;
        // the map pointer must not be used after that.
        const juce::ScopedReadLock rl (registry.getLock());
        auto* map = registry.findTimeMap (0);
        filled = map != nullptr && map->initialised;
        return map != nullptr ? map->records : std::vector<TempoRecord> {};
    }

    // Takes the state the way a host does. The processor's own track need not exist yet, as the
    // test with the host thread shows.
    juce::MemoryBlock stateOf (PluginProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

class PluginState : public ::testing::Test, public PluginFixture {};

TEST_F (PluginState, TheGoldenStateReadsBackFieldByFieldAndWritesTheSameBytes)
{
    // The round trip is checked in both directions: each part of the state must arrive where it
    // belongs, and the bytes written afterwards must equal the block that was read, compression
    // included. That last check needs container to deflate with the same settings as the plugin.
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);   // the rate the golden document was stored at
    const auto golden = container (goldenPayload());
    processor.setStateInformation (golden.getData(), (int) golden.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_FALSE (track->damagedData);
    EXPECT_EQ (track->editor.getDocumentId(), "golden-document");
    // The recording switcher files its bytes under the editor's address, and the vector is rebuilt
    // as char only to match the type it keeps.
    EXPECT_EQ (switcher.states[&track->editor], std::vector<char> (switcherState.begin(), switcherState.end()));

    bool filled = false;
    const auto records = sharedTempoList (filled);
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0], (TempoRecord { 0.0, 0.0, 120.0, 4, 4, true }));
    EXPECT_EQ (records[1], (TempoRecord { 4.0, 8.0, 100.0, 3, 8, false }));
    EXPECT_TRUE (filled);
    // A new track here would number itself 0, so 3 can only have come from the stored number.
    EXPECT_EQ (track->orderIndex, 3);

    EXPECT_EQ (stateOf (processor), golden);
}

TEST_F (PluginState, AStateFromBeforeTheTrackNumberWasKeptStillLoadsAndKeepsTheGivenNumber)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // This payload ends right after the tempo list. The missing four bytes must count as an older
    // state and not as damage.
    const auto older = container (goldenPayload ("golden-document", ProjectRecord::currentVersion, false));
    processor.setStateInformation (older.getData(), (int) older.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_FALSE (track->damagedData);
    EXPECT_EQ (track->editor.getDocumentId(), "golden-document");
    bool filled = false;
    EXPECT_EQ (sharedTempoList (filled).size(), 2u);
    EXPECT_EQ (track->orderIndex, 0) << "the number the track took when it was made";

    // Stored again, it keeps its number from now on.
    auto expected = goldenPayload ("golden-document", ProjectRecord::currentVersion, false);
    const unsigned char zero[] = { 0, 0, 0, 0 };
    // The expected state is the older payload plus the track's number 0 as four bytes, so storing
    // it once brings it to the current layout.
    expected.append (zero, sizeof (zero));
    EXPECT_EQ (stateOf (processor), container (expected));
}

TEST_F (PluginState, ANewInstanceWritesItsDocumentItsSwitcherRowAndItsTempoList)
{
    // Without the recording switcher the instance's track gets a row in the real track switcher.
    TrackSwitcher::install (nullptr);
    PluginProcessor processor;
    processor.ensureOwnTrack();
    // A known id lets documentPayload build the very bytes the editor should write.
    processor.getOwnTrack()->editor.setDocumentId ("fresh");

    const auto block = stateOf (processor);
    // The block is unpacked here instead of being compared in compressed form, so that the
    // document and the tail behind it can be checked separately.
    juce::MemoryInputStream source (block, false);
    SerializationInputStream in (source);
    EXPECT_FALSE (in.isDamaged());
    juce::MemoryBlock payload;
    in.readIntoMemoryBlock (payload);

    // The processor was not prepared with a sample rate, so the expected rate is taken from the
    // editor itself.
    const auto document = documentPayload ("fresh", ProjectRecord::currentVersion,
                                           processor.getOwnTrack()->editor.getOutputSampleRate(), true);
    // After the document come 13 bytes of switcher row, 4 for the count of tempo records, 1 for
    // the filled flag and 4 for the track number, 22 in all. This has to be an ASSERT, because the
    // comparisons below read that far into the payload.
    ASSERT_EQ (payload.getSize(), document.getSize() + 13 + 4 + 1 + 4);
    EXPECT_EQ (std::memcmp (payload.getData(), document.getData(), document.getSize()), 0);
    const auto* tail = static_cast<const unsigned char*> (payload.getData()) + document.getSize();
    // The row of the first track, which numbered itself 0: number 0, last used 131072 - 0, no
    // reference; an empty tempo list, not filled; the number 0.
    const std::vector<unsigned char> expected { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0, 0, 0, 0, 0,
                                                0, 0, 0, 0 };
    EXPECT_EQ (std::vector<unsigned char> (tail, tail + expected.size()), expected);
}

// Follows one recording from analysis through edits to a stored state, then restores it into
// another instance and compares the edited values exactly.
TEST_F (PluginState, AStateSavedAfterEditsRestoresNotesEditAndVoiceIntoANewInstance)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto take = folder.getChildFile ("generated-vocal.wav");
    {
        const auto samples = sungLine ({ { 220.0, 0.2, 0.6 }, { 247.0, 1.0, 0.6 } }, 44100.0, 2.0);
        juce::WavAudioFormat wav;
        // The writer must be destroyed before the file is opened below, since that completes the
        // WAV header and closes the file. The surrounding block sees to it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (take), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        const float* channels[] { samples.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
    }

    // The numbers all differ, as do solo and mute, so fields mixed up on the way would show in the
    // comparison at the end.
    const VoiceSettings voice { 70.0f, -40.0f, 4.0f, -1.5f, 0.5f, true, false };
    std::vector<NoteRange> editedNotes;
    std::vector<float> editedPitch;
    juce::MemoryBlock saved;
    {
        // The first instance lives only in this block. Afterwards the saved bytes, the copies of
        // the edited values and the audio file are what remains of it.
        PluginProcessor first;
        first.prepareToPlay (44100.0, 512);
        first.ensureOwnTrack();
        auto& editor = first.getOwnTrack()->editor;
        ASSERT_TRUE (openFile (editor, take, false));
        // Each check also calls the analysis task's timer callback by hand, so finished results
        // are collected without depending on a running timer. The limit of two minutes only
        // matters if the analysis never ends.
        ASSERT_TRUE (waitFor ([&] {
            PitchTrackTask::getInstance()->timerCallback();
            return ! editor.getSession().hasPendingSources();
        }, std::chrono::minutes (2)));

        auto& arrangement = editor.getArrangement();
        ASSERT_EQ (arrangement.clips.size(), 1u);
        auto* source = arrangement.getSource (arrangement.clips.begin()->second->sourceId);
        ASSERT_NE (source, nullptr);
        ASSERT_GE (source->notes.size(), 2u);
        // Copied before the edit, because the source's note is changed in place.
        const auto analysedPitch = source->notes[1].pitch;
        {
            // The edit is made under the document lock, which is released again before the state
            // is taken.
            const juce::ScopedLock sl (editor.getDocumentLock());
            source->applyNotePitchOffset (1, true, false, false, 2.0f);
        }
        // Makes sure the offset changed the note. Otherwise the comparison after the reload could
        // pass with the plain analysis result.
        ASSERT_NE (source->notes[1].pitch, analysedPitch);
        editor.getHarmonyPane().addVoice (0);
        editor.getHarmonyPane().setVoiceSettings (0, voice);

        // Copies are needed, as the source goes away with the first instance.
        editedNotes = source->notes;
        editedPitch = source->pitch;
        saved = stateOf (first);
    }

    PluginProcessor second;
    second.prepareToPlay (44100.0, 512);
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    auto* track = second.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_FALSE (track->damagedData);
    auto& editor = track->editor;
    ASSERT_EQ (editor.getTrackPlayers().size(), 1u);
    EXPECT_EQ (editor.getTrackPlayers().begin()->second->audioPath, take.getFullPathName());

    // There is no wait for an analysis in this half: the notes and pitch must be there as soon as
    // setStateInformation returns, and with the edit in them.
    auto& arrangement = editor.getArrangement();
    ASSERT_EQ (arrangement.clips.size(), 1u);
    const auto* source = arrangement.getSource (arrangement.clips.begin()->second->sourceId);
    ASSERT_NE (source, nullptr);
    // The loop below indexes both lists by the edited count, so a difference in length has to stop
    // the test here.
    ASSERT_EQ (source->notes.size(), editedNotes.size());
    for (size_t k = 0; k < editedNotes.size(); ++k)
    {
        EXPECT_EQ (source->notes[k].start, editedNotes[k].start) << k;
        EXPECT_EQ (source->notes[k].end, editedNotes[k].end) << k;
        EXPECT_EQ (source->notes[k].pitch, editedNotes[k].pitch) << k;
    }
    EXPECT_EQ (source->pitch, editedPitch);

    ASSERT_EQ (editor.getHarmonyPane().getNumVoices(), 1);
    const auto back = editor.getHarmonyPane().getVoiceSettings (0);
    // The settings are tied member by member, and the floats must match exactly, since storing
    // them should not round anything.
    EXPECT_EQ (std::tie (back.volume, back.pan, back.pitch, back.formant, back.phase, back.solo, back.mute),
               std::tie (voice.volume, voice.pan, voice.pitch, voice.formant, voice.phase, voice.solo, voice.mute));

    // The switcher state and the tempo list after the document were read too, so the restored
    // instance stores the same bytes.
    EXPECT_EQ (switcher.reads, 1);
    EXPECT_EQ (stateOf (second), saved);
}

TEST_F (PluginState, TheTrackSwitcherKeepsEveryInstancesNumberReferenceAndLastUseAcrossAReload)
{
    // The real track switcher, which the shared objects install when none is.
    TrackSwitcher::install (nullptr);
    // The document key finds the chooser and the editor's address finds the row in it. The own
    // track must exist already, while a missing chooser or row gives nullptr, which callers check.
    const auto rowOf = [] (PluginProcessor& processor) {
        auto& track = *processor.getOwnTrack();
        auto* chooser = TrackChooser::find (track.getDocumentKey());
        return chooser != nullptr ? chooser->getRow (&track.editor) : nullptr;
    };

    std::vector<juce::MemoryBlock> states;
    {
        std::vector<std::unique_ptr<PluginProcessor>> session;
        for (int i = 0; i < 3; ++i)
        {
            session.push_back (std::make_unique<PluginProcessor>());
            session.back()->ensureOwnTrack();
            ASSERT_EQ (session.back()->getOwnTrack()->orderIndex, i) << "each instance numbers itself";
        }
        auto* middle = rowOf (*session[1]);
        ASSERT_NE (middle, nullptr);
        // Only the middle instance becomes a reference, so a flag restored to the wrong row would
        // show. The toggle is set without notifying its listeners.
        middle->getReferenceToggle().setToggleState (true, juce::dontSendNotification);
        middle->lastUsed = 1700000000000;
        // The states are taken while all three instances are alive, and the session is destroyed
        // before the first is made again, so the old numbers are no longer held by anyone.
        for (auto& processor : session)
            states.push_back (stateOf (*processor));
    }

    // The host makes the instances again, the last first, each given its state at once.
    std::vector<std::unique_ptr<PluginProcessor>> reloaded (3);
    // Making them in reverse separates stored numbers from creation order. Numbered as they are
    // made, the instance at index 2 would get 0; with its stored number it must end up with 2.
    for (int i = 2; i >= 0; --i)
    {
        reloaded[(size_t) i] = std::make_unique<PluginProcessor>();
        reloaded[(size_t) i]->setStateInformation (states[(size_t) i].getData(), (int) states[(size_t) i].getSize());
    }
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (reloaded[(size_t) i]->getOwnTrack()->orderIndex, i);
        auto* row = rowOf (*reloaded[(size_t) i]);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->number, i);
        EXPECT_EQ (row->getReferenceToggle().getToggleState(), i == 1);
        // Only this row was given a last use of its own, so only here is there a fixed value to
        // compare.
        if (i == 1)
        {
            EXPECT_EQ (row->lastUsed, 1700000000000);
        }
    }

    // The switcher lists them (and gives out its track keys) in the instances' order.
    auto& chooser = *TrackChooser::find (reloaded[0]->getOwnTrack()->getDocumentKey());
    // The order expected below holds for this sorting, which follows the track numbers, so it is
    // checked first.
    ASSERT_EQ (chooser.getSorting(), TrackChooser::Sorting::daw);
    const std::vector<MainComponent*> order { &reloaded[0]->getOwnTrack()->editor, &reloaded[1]->getOwnTrack()->editor,
                                              &reloaded[2]->getOwnTrack()->editor };
    EXPECT_EQ (TrackChooser::collectTracksSorted (chooser, false), order);
}

TEST_F (PluginState, AStoredNumberTakenByACopiedInstanceIsLeftToIt)
{
    // Two instances made before their states arrive, and the states of one instance copied.
    PluginProcessor first, second, copy;
    for (auto* p : { &first, &second })
        p->ensureOwnTrack();
    ASSERT_EQ (second.getOwnTrack()->orderIndex, 1);
    const auto state = stateOf (second);

    // The first gets the second's state (its number 1): they exchange numbers, as the first took
    // its number before its state came.
    first.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (first.getOwnTrack()->orderIndex, 1);
    EXPECT_EQ (second.getOwnTrack()->orderIndex, 0);

    // A third with the same state: the number is the first's for good, so it keeps its own.
    copy.setStateInformation (state.getData(), (int) state.getSize());
    // Numbers 0 and 1 are in use by then, so the copy's own number is 2, and the stored 1 does not
    // displace it.
    EXPECT_EQ (copy.getOwnTrack()->orderIndex, 2);
    EXPECT_EQ (first.getOwnTrack()->orderIndex, 1);
}

TEST_F (PluginState, NoBytesChangeNothingAndMakeNoSecondTrack)
{
    PluginProcessor processor;
    const auto golden = container (goldenPayload());
    processor.setStateInformation (golden.getData(), (int) golden.getSize());
    auto* track = processor.getOwnTrack();
    // The state is compared with this one and not with the golden block, because the processor was
    // not prepared at the golden document's rate.
    const auto before = stateOf (processor);

    // A valid pointer with length 0 and a null pointer must both be treated as no state at all,
    // leaving the loaded document and the track in place.
    processor.setStateInformation (golden.getData(), 0);
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.getOwnTrack(), track);
    EXPECT_EQ (switcher.tracks.size(), 1u);
    EXPECT_EQ (stateOf (processor), before);
}

TEST_F (PluginState, AFlippedByteMarksTheTrackDamagedAndReadsNothing)
{
    PluginProcessor processor;
    auto damaged = container (goldenPayload());
    // The third byte from the end lies in the deflated data, beyond the 20 bytes of mode word and
    // digest. Flipping one bit there leaves the stored digest wrong for the data.
    static_cast<char*> (damaged.getData())[damaged.getSize() - 3] ^= 0x10;
    processor.setStateInformation (damaged.getData(), (int) damaged.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->damagedData);
    EXPECT_TRUE (track->editor.getDocumentFlags().damagedData);   // the registry shows its message
    EXPECT_FALSE (track->editor.deferredMessagesShown);
    EXPECT_EQ (switcher.reads, 0);
    // Starts as true, so the false expected below must have been set by sharedTempoList.
    bool filled = true;
    EXPECT_TRUE (sharedTempoList (filled).empty());
    EXPECT_FALSE (filled);
}

TEST_F (PluginState, ARefusedPayloadLeavesTheRestUnread)
{
    PluginProcessor processor;
    // The version is patched before the container takes its digest, so the block itself is intact.
    // That is why the track must report a newer version and not damage.
    const auto newer = container (goldenPayload ("newer", 2));
    processor.setStateInformation (newer.getData(), (int) newer.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->newerVersion);
    EXPECT_FALSE (track->damagedData);
    EXPECT_TRUE (track->editor.getDocumentFlags().newerVersion);
    EXPECT_EQ (switcher.reads, 0);
    bool filled = true;
    EXPECT_TRUE (sharedTempoList (filled).empty());
    EXPECT_EQ (track->orderIndex, 0) << "the stored number is not read either";
}

TEST_F (PluginState, StateGivenOffTheMessageThreadBeforeTheTrackExistsIsKeptAndRestored)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto golden = container (goldenPayload ("from-the-host-thread"));
    // The join makes sure the call has finished before the processor is looked at, and keeps the
    // captured references valid for the thread's whole life.
    std::thread host ([&] { processor.setStateInformation (golden.getData(), (int) golden.getSize()); });
    host.join();

    // Until the message thread made the track, the host gets its bytes back unchanged.
    if (processor.getOwnTrack() == nullptr)
    {
        // Whether the track exists at this point depends on timing, so the check is made only when
        // it does not. A host that saves this early must not lose the state it just gave.
        EXPECT_EQ (stateOf (processor), golden);
    }

    ASSERT_TRUE (waitFor ([&] { return processor.getOwnTrack() != nullptr; }));
    EXPECT_EQ (processor.getOwnTrack()->editor.getDocumentId(), "from-the-host-thread");
    // The track exists now, so these bytes are written from the restored document and must still
    // equal the block that came in.
    EXPECT_EQ (stateOf (processor), golden);
}

TEST_F (PluginState, HostTrackPropertiesGivenEarlyApplyAtCreationAndAlphaZeroNever)
{
    // The given properties are applied in order before the track exists; the other members are
    // what the new track must then show. An index of -1 means the host gave none, and keyed tells
    // whether a track id led to a time map key other than 0.
    struct Case { const char* what; std::vector<PluginProcessor::HostTrackProperties> given;
                  juce::String name; int32_t colour; int32_t index; bool keyed; };
    const Case cases[] = {
        // Without an index from the host the track numbers itself (the first of its document: 0).
        { "nothing given", {}, {}, 0, 0, false },
        { "all given", { { "Lead", 0xff336699u, 3, "track-a" } }, "Lead", (int32_t) 0xff336699u, 3, true },
        { "alpha 0 never", { { "Lead", 0x00336699u, -1, {} } }, "Lead", 0, 0, false },
        { "later empties keep the earlier", { { "Lead", 0xff112233u, 2, "track-b" }, { {}, 0x00445566u, -1, {} } },
          "Lead", (int32_t) 0xff112233u, 2, true },
    };
    // Each case has its own processor, destroyed at the end of the round, so a track without a
    // host index is again the first and numbers itself 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginProcessor processor;
        for (const auto& g : c.given)
            processor.applyTrackProperties (g);
        processor.ensureOwnTrack();
        auto* track = processor.getOwnTrack();
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->hostTrackName, c.name);
        EXPECT_EQ (track->hostTrackColour, c.colour);
        EXPECT_EQ (track->orderIndex, c.index);
        EXPECT_EQ (track->timeMapKey != 0, c.keyed);
        // The switcher must have been told the same key the track holds, including 0 for a track
        // without an id.
        EXPECT_EQ (switcher.tracks[&track->editor], track->timeMapKey);

        // Properties given to an existing track apply at once; alpha 0 still never.
        processor.applyTrackProperties ({ "Renamed", 0x00ffffffu, 7, {} });
        EXPECT_EQ (track->hostTrackName, "Renamed");
        EXPECT_EQ (track->hostTrackColour, c.colour);
        EXPECT_EQ (track->orderIndex, 7);
        EXPECT_FALSE (track->ownOrderIndex) << "the host's number stands";
    }
}

TEST_F (PluginState, LogicHostsGiveANewTrackTheLargestOrderIndexInUse)
{
    setHostKindOverride (HostKind::logicPro);
    PluginProcessor alone;
    alone.applyTrackProperties ({ {}, 0, 5, {} });
    alone.ensureOwnTrack();
    EXPECT_EQ (alone.getOwnTrack()->orderIndex, 0);   // none in use: not the stored 5, a number of its own

    // The track exists now, so index 4 is taken directly and becomes the largest in use.
    alone.applyTrackProperties ({ {}, 0, 4, {} });
    PluginProcessor other;
    other.applyTrackProperties ({ {}, 0, 9, {} });
    other.ensureOwnTrack();
    // The host's 9 is passed over for the 4 of the first track. With the host kind set to other,
    // the third processor below does take its 9.
    EXPECT_EQ (other.getOwnTrack()->orderIndex, 4);

    setHostKindOverride (HostKind::other);
    PluginProcessor elsewhere;
    elsewhere.applyTrackProperties ({ {}, 0, 9, {} });
    elsewhere.ensureOwnTrack();
    EXPECT_EQ (elsewhere.getOwnTrack()->orderIndex, 9);
}

TEST_F (PluginState, ANewNameOrColourRefreshesTheTracksDrawingInEveryEditor)
{
    setHostKindOverride (HostKind::logicPro);
    PluginProcessor first, second;
    first.ensureOwnTrack();
    second.ensureOwnTrack();
    auto& changed = first.getOwnTrack()->editor;
    auto& watching = second.getOwnTrack()->editor;

    struct Case { const char* what; juce::String name; juce::uint32 colour; bool refreshed; };
    // The cases build on each other and must stay in this order: the third repeats the colour set
    // by the second, and the fifth repeats the name set by the fourth. An empty name or a colour
    // of 0 stands for a property not given.
    for (const auto& c : { Case { "alpha 0 is no colour", {}, 0x00102030u, false }, Case { "a colour", {}, 0xff102030u, true },
                           Case { "the same colour again", {}, 0xff102030u, false }, Case { "a name", "Lead", 0, true },
                           Case { "the same name, as the host decorates it", "<T2>Lead", 0, false } })
    {
        SCOPED_TRACE (c.what);
        // An empty image is planted in both editors under the changed track's key. If it is gone
        // after the call, the drawing was dropped to be made anew; if it is still there, nothing
        // was refreshed.
        watching.getTrackPanel().referenceNoteImages[&changed] = {};
        changed.getTrackPanel().referenceNoteImages[&changed] = {};
        first.applyTrackProperties ({ c.name, c.colour, -1, {} });
        EXPECT_EQ (watching.getTrackPanel().referenceNoteImages.count (&changed) == 0, c.refreshed);
        EXPECT_EQ (changed.getTrackPanel().referenceNoteImages.count (&changed) == 0, c.refreshed);
    }
    // The host's prefix is removed before the name is kept, so "<T2>Lead" counts as the same
    // "Lead" and causes no refresh.
    EXPECT_EQ (first.getOwnTrack()->hostTrackName, "Lead");
}

TEST_F (PluginState, MonoAndStereoOutputsAreTakenWithAnyInput)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    PluginProcessor processor;
    // The output alone decides: mono and stereo pass with a 5.1 or disabled input, while a 5.1
    // output is refused even with a stereo input.
    for (const auto& c : { Case { Set::stereo(), Set::stereo(), true }, Case { Set::mono(), Set::stereo(), true },
                           Case { Set::stereo(), Set::mono(), true }, Case { Set::create5point1(), Set::mono(), true },
                           Case { Set::stereo(), Set::create5point1(), false }, Case { Set::disabled(), Set::stereo(), true } })
    {
        juce::AudioProcessor::BusesLayout layout;
        // One bus is added on each side because JUCE refuses a layout whose bus counts differ from
        // the processor's before asking about the channel sets.
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> "
                                                                            << c.out.getDescription();
    }
}

} // namespace harlune::test
