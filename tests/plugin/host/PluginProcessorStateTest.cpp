/*
 * Checks that a plug-in instance writes its stored state byte for byte as expected and reads it
 * back, and how it takes track properties and bus layouts from a host. The helpers put a state
 * together on their own: document, switcher state and tempo list are joined, deflated and preceded
 * by a mode word and a digest. Tests hand such a block to setStateInformation, look at the track,
 * the switcher and the shared tempo list, and often ask for the state again to compare it. The
 * tempo list lives in a registry outside the processor, so it is read under that registry's lock.
 */
#include "PluginTestSupport.h"

#include "editor/project/ProjectPayload.h"
#include "foundation/SerializationStreams.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <thread>

namespace harlune::test
{

namespace
{
    // The values differ from one another, so a shifted or reordered read would show. The length of
    // 13 bytes is also what the test of a new instance expects.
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

    /** The document payload of an otherwise empty document with the given id and version. */
    juce::MemoryBlock documentPayload (const juce::String& id, int version = ProjectRecord::currentVersion,
                                       double rate = 48000.0)
    {
        ProjectRecord record;
        record.documentId = id;
        record.outputSampleRate = rate;
        // The inner scope matters: the stream trims the block to the written length when it is
        // destroyed, and only then may the bytes be patched or returned.
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            writeProjectPayload (out, record);
        }
        // The writer is given no version, so another one is patched in afterwards over the first
        // four bytes. Version 2 becomes 02 00 00 00, and the rest of the payload stays as the
        // writer made it.
        if (version != ProjectRecord::currentVersion)
        {
            // The payload opens with its format version, an int32 little-endian.
            auto* bytes = static_cast<unsigned char*> (block.getData());
            for (int i = 0; i < 4; ++i)
                bytes[i] = (unsigned char) ((version >> (8 * i)) & 0xff);
        }
        return block;
    }

    /** The host's block, put together here: mode word 4, the MD5 of the deflated payload (by the
        framework's digest), then the payload deflated at level 1 into a zlib stream. */
    juce::MemoryBlock container (const juce::MemoryBlock& payload)
    {
        // The compressor is destroyed before the sink it writes to, and the sink then trims the
        // block. The digest below therefore covers exactly the finished stream.
        juce::MemoryBlock compressed;
        {
            juce::MemoryOutputStream sink (compressed, false);
            juce::GZIPCompressorOutputStream zlib (sink, 1, 15);
            zlib.write (payload.getData(), payload.getSize());
            zlib.flush();
        }
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        const unsigned char mode[] = { 4, 0, 0, 0 };
        out.write (mode, 4);
        // The digest is taken over the compressed bytes, not the plain payload. It is 16 bytes
        // long, so the deflated data starts at offset 20, after the mode word.
        const auto digest = juce::MD5 (compressed).getRawChecksumData();
        out.write (digest.getData(), digest.getSize());
        out.write (compressed.getData(), compressed.getSize());
        // The stream is still alive at the return, so the flush is what trims the block; otherwise
        // spare room from its growth would count as content.
        out.flush();
        return block;
    }

    // The three parts follow each other without separators or lengths in between, so a reader has
    // to consume each one exactly to find the next.
    juce::MemoryBlock goldenPayload (const juce::String& id = "golden-document", int version = ProjectRecord::currentVersion)
    {
        auto payload = documentPayload (id, version);
        payload.append (switcherState.data(), switcherState.size());
        payload.append (tempoList.data(), tempoList.size());
        return payload;
    }

    // Returns a copy made under the read lock, so the caller can inspect it after the lock is
    // gone. Without a map for key 0 the list is empty and filled becomes false, which is how the
    // tests see that nothing was read.
    std::vector<TempoRecord> sharedTempoList (bool& filled)
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedReadLock rl (registry.getLock());
        auto* map = registry.findTimeMap (0);
        filled = map != nullptr && map->initialised;
        return map != nullptr ? map->records : std::vector<TempoRecord> {};
    }

    juce::MemoryBlock stateOf (PluginProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

// Joins the test framework's base with the shared plug-in fixture, whose switcher the tests
// inspect. Each test gets a new object of this class.
class PluginState : public ::testing::Test, public PluginFixture {};

TEST_F (PluginState, TheGoldenStateReadsBackFieldByFieldAndWritesTheSameBytes)
{
    PluginProcessor processor;
    const auto golden = container (goldenPayload());
    // One call restores all three parts; the checks below follow them in the order in which they
    // are stored.
    processor.setStateInformation (golden.getData(), (int) golden.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_FALSE (track->damagedData);
    EXPECT_EQ (track->editor.getDocumentId(), "golden-document");
    // The switcher keeps its states by the editor's address, so this also shows that the bytes
    // went to this track.
    EXPECT_EQ (switcher.states[&track->editor], std::vector<char> (switcherState.begin(), switcherState.end()));

    bool filled = false;
    const auto records = sharedTempoList (filled);
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0], (TempoRecord { 0.0, 0.0, 120.0, 4, 4, true }));
    EXPECT_EQ (records[1], (TempoRecord { 4.0, 8.0, 100.0, 3, 8, false }));
    EXPECT_TRUE (filled);

    // The strictest check: the state is written again and must equal the input, so the field
    // order, the compression level and the digest all have to agree with container().
    EXPECT_EQ (stateOf (processor), golden);
}

TEST_F (PluginState, ANewInstanceWritesItsDocumentTheStandInSwitcherStateAndItsTempoList)
{
    TrackSwitcher::install (nullptr);
    PluginProcessor processor;
    processor.ensureOwnTrack();
    // A fixed id makes the document part predictable; it is rebuilt below for comparison.
    processor.getOwnTrack()->editor.setDocumentId ("fresh");

    const auto block = stateOf (processor);
    juce::MemoryInputStream source (block, false);
    // Does the reverse of container(): it takes the block apart and yields the plain payload,
    // which is then compared piece by piece.
    SerializationInputStream in (source);
    EXPECT_FALSE (in.isDamaged());
    juce::MemoryBlock payload;
    in.readIntoMemoryBlock (payload);

    // The rate comes from the editor, since this track was not restored and need not have the
    // helper's default of 48000.
    const auto document = documentPayload ("fresh", ProjectRecord::currentVersion,
                                           processor.getOwnTrack()->editor.getOutputSampleRate());
    // After the document come 13 bytes of switcher state, 4 for the number of tempo records and 1
    // for the filled flag, 18 in all. The assertion also keeps the pointer arithmetic below inside
    // the payload.
    ASSERT_EQ (payload.getSize(), document.getSize() + 13 + 4 + 1);
    EXPECT_EQ (std::memcmp (payload.getData(), document.getData(), document.getSize()), 0);
    const auto* tail = static_cast<const unsigned char*> (payload.getData()) + document.getSize();
    // Twelve bytes of 0xff and a zero for the missing switcher, then a record count of 0 and a
    // cleared flag.
    const std::vector<unsigned char> expected { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00,
                                                0, 0, 0, 0, 0 };
    EXPECT_EQ (std::vector<unsigned char> (tail, tail + expected.size()), expected);
}

TEST_F (PluginState, NoBytesChangeNothingAndMakeNoSecondTrack)
{
    PluginProcessor processor;
    const auto golden = container (goldenPayload());
    processor.setStateInformation (golden.getData(), (int) golden.getSize());
    auto* track = processor.getOwnTrack();
    const auto before = stateOf (processor);

    // Two forms of an empty state: a valid pointer with size 0, and null. The size alone must
    // decide, since the first pointer leads to a readable state.
    processor.setStateInformation (golden.getData(), 0);
    processor.setStateInformation (nullptr, 0);
    // The same pointer shows that the track was kept, not replaced by an equal one.
    EXPECT_EQ (processor.getOwnTrack(), track);
    EXPECT_EQ (switcher.tracks.size(), 1u);
    EXPECT_EQ (stateOf (processor), before);
}

TEST_F (PluginState, AFlippedByteMarksTheTrackDamagedAndReadsNothing)
{
    PluginProcessor processor;
    auto damaged = container (goldenPayload());
    // The third byte from the end lies in the compressed data, so flipping one bit there makes the
    // digest in the header disagree.
    static_cast<char*> (damaged.getData())[damaged.getSize() - 3] ^= 0x10;
    processor.setStateInformation (damaged.getData(), (int) damaged.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->damagedData);
    // No read by the switcher means that the restore stopped before the second part.
    EXPECT_EQ (switcher.reads, 0);
    // Starts as true so that the false below must come from the registry.
    bool filled = true;
    EXPECT_TRUE (sharedTempoList (filled).empty());
    EXPECT_FALSE (filled);
}

TEST_F (PluginState, ARefusedPayloadLeavesTheRestUnread)
{
    PluginProcessor processor;
    // The block itself is intact and its digest matches; only the version inside is too new. That
    // is why the track is marked as newer and not as damaged.
    const auto newer = container (goldenPayload ("newer", 2));
    processor.setStateInformation (newer.getData(), (int) newer.getSize());

    auto* track = processor.getOwnTrack();
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->newerVersion);
    EXPECT_FALSE (track->damagedData);
    // The parts after a refused document cannot be located, so neither the switcher nor the tempo
    // list may be touched.
    EXPECT_EQ (switcher.reads, 0);
    bool filled = true;
    EXPECT_TRUE (sharedTempoList (filled).empty());
}

TEST_F (PluginState, StateGivenOffTheMessageThreadBeforeTheTrackExistsIsKeptAndRestored)
{
    PluginProcessor processor;
    const auto golden = container (goldenPayload ("from-the-host-thread"));
    // Joining at once means that the two threads never use the processor at the same time; what is
    // tested is the thread the call comes from, not a race.
    std::thread host ([&] { processor.setStateInformation (golden.getData(), (int) golden.getSize()); });
    host.join();

    // Until the message thread made the track, the host gets its bytes back unchanged.
    if (processor.getOwnTrack() == nullptr)
    {
        EXPECT_EQ (stateOf (processor), golden);
    }

    // The track is made later on the message thread, so the test waits for it. Afterwards the same
    // bytes must come from the live track instead of from the kept block.
    ASSERT_TRUE (waitFor ([&] { return processor.getOwnTrack() != nullptr; }));
    EXPECT_EQ (processor.getOwnTrack()->editor.getDocumentId(), "from-the-host-thread");
    EXPECT_EQ (stateOf (processor), golden);
}

TEST_F (PluginState, HostTrackPropertiesGivenEarlyApplyAtCreationAndAlphaZeroNever)
{
    // The entries in given are applied in order before the track exists, and the other fields are
    // what the track must show once it is made.
    struct Case { const char* what; std::vector<PluginProcessor::HostTrackProperties> given;
                  juce::String name; int32_t colour; int32_t index; bool keyed; };
    const Case cases[] = {
        { "nothing given", {}, {}, 0, -1, false },
        { "all given", { { "Lead", 0xff336699u, 3, "track-a" } }, "Lead", (int32_t) 0xff336699u, 3, true },
        { "alpha 0 never", { { "Lead", 0x00336699u, -1, {} } }, "Lead", 0, -1, false },
        { "later empties keep the earlier", { { "Lead", 0xff112233u, 2, "track-b" }, { {}, 0x00445566u, -1, {} } },
          "Lead", (int32_t) 0xff112233u, 2, true },
    };
    // In the last case the second call has no name, alpha 0, index -1 and no key. Each of these
    // means not given, so the values of the first call stay.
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
        // Only the presence of a key is checked, as its value is derived from the given text; the
        // next line demands that the switcher got the same one.
        EXPECT_EQ (track->timeMapKey != 0, c.keyed);
        EXPECT_EQ (switcher.tracks[&track->editor], track->timeMapKey);

        // Properties given to an existing track apply at once; alpha 0 still never.
        processor.applyTrackProperties ({ "Renamed", 0x00ffffffu, 7, {} });
        EXPECT_EQ (track->hostTrackName, "Renamed");
        // The colour 0x00ffffff has alpha 0, so it is ignored although the name and the index from
        // the same call are taken.
        EXPECT_EQ (track->hostTrackColour, c.colour);
        EXPECT_EQ (track->orderIndex, 7);
    }
}

TEST_F (PluginState, LogicHostsTakeNoStoredOrderIndex)
{
    // Set before the processor is created, so the kind already holds when the properties arrive.
    // The index 5 is then ignored and stays at -1, the value for none.
    setHostKindOverride (HostKind::logicPro);
    PluginProcessor processor;
    processor.applyTrackProperties ({ {}, 0, 5, {} });
    processor.ensureOwnTrack();
    EXPECT_EQ (processor.getOwnTrack()->orderIndex, -1);
}

TEST_F (PluginState, MonoAndStereoOutputsAreTakenWithAnyInput)
{
    using Set = juce::AudioChannelSet;
    // The output alone decides: mono or stereo is accepted beside a mono, stereo, 5.1 or disabled
    // input, and the one refusal comes from a 5.1 output.
    struct Case { Set in, out; bool supported; };
    PluginProcessor processor;
    for (const auto& c : { Case { Set::stereo(), Set::stereo(), true }, Case { Set::mono(), Set::stereo(), true },
                           Case { Set::stereo(), Set::mono(), true }, Case { Set::create5point1(), Set::mono(), true },
                           Case { Set::stereo(), Set::create5point1(), false }, Case { Set::disabled(), Set::stereo(), true } })
    {
        // The layout has exactly one input and one output bus; a disabled input is still a bus,
        // with no channels.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> "
                                                                            << c.out.getDescription();
    }
}

} // namespace harlune::test
