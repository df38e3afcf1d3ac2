// A transfer recording placed over clips already on the timeline, then undone and redone: the
// record that building the clip writes is the record that undo and redo read, so the document
// comes back exactly as it was before and after.

#include "session/intake/ClipBuilding.h"

#include "FakeIntakeViews.h"
#include "model/DocumentEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace harlune
{
namespace
{

// A plug-in editor outside a host document: every built clip covers its range, and the covered
// ranges are kept sorted and merged, as the editor shell keeps them.
class TransferTestEditor final : public DocumentEditor, public ClipBuildingEditor
{
public:
    // DocumentEditor
    bool isHostBound() const override { return false; }
    juce::CriticalSection& getDocumentLock() override { return documentLock; }
    void markDocumentChanged (int32_t, bool) override {}
    void syncTrackPlayer (int32_t clipId) override { synced.push_back (clipId); }
    void setRangeList (const std::vector<std::pair<float, float>>& r) override { ranges = r; }
    void refreshMenuBar() override {}

    // ClipBuildingEditor
    juce::CriticalSection& getPlaybackLock() override { return playbackLock; }
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const override { return ranges; }
    void coverRange (float start, float end) override
    {
        ranges.emplace_back (start, end);
        std::sort (ranges.begin(), ranges.end());
        std::vector<std::pair<float, float>> merged;
        for (const auto& r : ranges)
        {
            if (! merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max (merged.back().second, r.second);
            else
                merged.push_back (r);
        }
        ranges = merged;
    }
    void copyTrackPlayer (int32_t, int32_t) override {}
    void updateAllClips() override {}
    void createTrackPlayer (int32_t, const AudioSourceEntry&, const TrackAnalysis&) override {}
    void resetStandalonePlayback() override {}
    void prepareTrackRendering() override {}
    void clipsBuilt() override {}

    juce::CriticalSection documentLock, playbackLock;
    std::vector<std::pair<float, float>> ranges;
    std::vector<int32_t> synced;
};

// Everything of the document that a user sees or that rendering reads, with every number kept as
// its bit pattern.
struct DocumentState
{
    struct ClipState
    {
        int32_t id, sourceId, firstFrame, lastFrame;
        uint64_t position, endTime, hostEndTime, offset, sourceEnd, rate;
        uint32_t sourceTimeShift;
        size_t sourceFrames;
        juce::String name;
        std::vector<std::pair<int32_t, int32_t>> hiddenRanges;
        bool operator== (const ClipState&) const = default;
    };

    std::vector<ClipState> clips;
    std::vector<std::pair<uint32_t, uint32_t>> overlapRegions, coveredRanges;
    bool operator== (const DocumentState&) const = default;

    static DocumentState of (const Arrangement& arrangement, const TransferTestEditor& editor)
    {
        DocumentState state;
        for (const auto& [id, clipPtr] : arrangement.clips)
        {
            const auto& c = *clipPtr;
            const auto* source = arrangement.getSource (c.sourceId);
            ClipState s { id, c.sourceId, c.firstFrame, c.lastFrame,
                          std::bit_cast<uint64_t> (c.position), std::bit_cast<uint64_t> (c.endTime),
                          std::bit_cast<uint64_t> (c.hostEndTime), std::bit_cast<uint64_t> (c.offset),
                          std::bit_cast<uint64_t> (c.sourceEnd), std::bit_cast<uint64_t> (c.rate),
                          source != nullptr ? std::bit_cast<uint32_t> (source->timeShift) : 0u,
                          source != nullptr ? source->frameTimes.size() : 0u, c.name, {} };
            for (const auto& r : c.hiddenRanges)
                s.hiddenRanges.emplace_back (r.first, r.last);
            state.clips.push_back (s);
        }
        for (const auto& [a, b] : arrangement.overlapRegions)
            state.overlapRegions.emplace_back (std::bit_cast<uint32_t> (a), std::bit_cast<uint32_t> (b));
        for (const auto& [a, b] : editor.ranges)
            state.coveredRanges.emplace_back (std::bit_cast<uint32_t> (a), std::bit_cast<uint32_t> (b));
        return state;
    }
};

std::ostream& operator<< (std::ostream& out, const DocumentState& state)
{
    for (const auto& c : state.clips)
        out << "\n  clip " << c.id << " source " << c.sourceId << ": " << std::bit_cast<double> (c.position) << " .. "
            << std::bit_cast<double> (c.endTime) << ", offset " << std::bit_cast<double> (c.offset) << ", source end "
            << std::bit_cast<double> (c.sourceEnd) << ", frames " << c.firstFrame << " .. " << c.lastFrame << ", "
            << c.hiddenRanges.size() << " hidden";
    out << "\n  " << state.overlapRegions.size() << " overlaps, covered:";
    for (const auto& [a, b] : state.coveredRanges)
        out << " " << std::bit_cast<float> (a) << " .. " << std::bit_cast<float> (b);
    return out;
}

struct Placement { double position, end; };

struct Case
{
    const char* name;
    std::vector<Placement> existing;     // built one after another, without overwriting
    Placement transfer;
    std::vector<int32_t> codes;          // per touched clip, in id order
};

void PrintTo (const Case& c, std::ostream* out) { *out << c.name; }

class TransferRecordingUndo : public testing::TestWithParam<Case>
{
protected:
    TransferRecordingUndo()
    {
        // 128 frames per second: every frame time, and so every clip time below, is exact in float.
        TrackAnalysis source;
        source.sampleRate = 128.0;
        source.hopSize = 1;
        for (int f = 0; f < 20 * 128; ++f)
            source.frameTimes.push_back ((float) f / 128.0f);
        source.rawPitch.assign (source.frameTimes.size(), 60.0f);
        arrangement.initialise();
        arrangement.addSource (source);
        state.sourceKeyMap = &sourceKeys;
    }

    void build (Placement p, bool overwrite)
    {
        AudioSourceEntry e;
        e.position = p.position;
        e.end = p.end;
        e.sourceEnd = p.end - p.position;
        e.sourceId = 0;
        e.overwrite = overwrite;
        e.name = overwrite ? "Transfer" : "";
        addAudioSourceEntry (state, e);
        buildTrackClips (arrangement, state, editor, panel);
    }

    DocumentState document() const { return DocumentState::of (arrangement, editor); }

    TransferTestEditor editor;
    Arrangement arrangement { editor };
    test::FakeTrackPanel panel;
    std::map<uint64_t, int32_t> sourceKeys;
    ClipBuildingState state;
};

TEST_P (TransferRecordingUndo, UndoAndRedoGiveTheDocumentBackBitForBit)
{
    const auto& c = GetParam();
    for (const auto& p : c.existing)
        build (p, false);
    const auto before = document();
    const int steps = arrangement.getNumUndoSteps();

    build (c.transfer, true);
    const auto after = document();
    ASSERT_EQ (arrangement.getNumUndoSteps(), steps + 1);
    const auto& record = arrangement.getUndoStep (steps).records.at (0);
    std::vector<int32_t> codes;
    for (size_t j = 0; j < record.extraAfter.size(); j += 2)
        codes.push_back (record.extraAfter[j]);
    EXPECT_EQ (codes, c.codes);
    ASSERT_NE (before, after);

    // The players of the clips whose times change follow them.
    auto syncsTouchedClips = [&] {
        for (size_t j = 0; j < c.codes.size(); ++j)
            if (c.codes[j] != 0 && std::find (editor.synced.begin(), editor.synced.end(), record.extraBefore[j]) == editor.synced.end())
                return false;
        return true;
    };

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        editor.synced.clear();
        const auto undone = arrangement.undo (true);
        EXPECT_EQ (document(), before);
        EXPECT_FLOAT_EQ (undone.rangeStart, (float) c.transfer.position);
        EXPECT_FLOAT_EQ (undone.rangeEnd, (float) c.transfer.end);
        EXPECT_TRUE (syncsTouchedClips());

        editor.synced.clear();
        arrangement.redo (true);
        EXPECT_EQ (document(), after);
        EXPECT_TRUE (syncsTouchedClips());
    }
}

INSTANTIATE_TEST_SUITE_P (Placements, TransferRecordingUndo, testing::Values (
    // The new clip inside one clip: the clip is cut at its start and a tail takes over at its end.
    Case { "InsideOneClip", { { 1.0, 8.0 } }, { 2.0, 5.0 }, { 1 } },
    // Over the tail of one clip, the head of another and the whole of a third.
    Case { "PartlyCovered", { { 0.5, 3.0 }, { 3.25, 3.75 }, { 4.0, 7.0 } }, { 2.0, 5.0 }, { 2, 0, 2 } },
    // A clip that only touches the new one counts as partly covered and keeps its times.
    Case { "Touching", { { 0.5, 2.0 }, { 5.0, 6.5 } }, { 2.0, 5.0 }, { 2, 2 } },
    // Two overlapping clips cut by one recording, with a tail each. Every undo rebuilds the
    // stacking order from the clips' start times, so the clip built last here starts first.
    Case { "InsideTwoClips", { { 1.5, 9.0 }, { 1.0, 8.0 } }, { 2.0, 5.0 }, { 1, 1 } }),
    [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

} // namespace
} // namespace harlune
