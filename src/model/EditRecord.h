#pragma once

#include <cstdint>
#include <vector>

namespace harlune
{

/** The edit kinds of EditRecord::kind. */
enum EditKind : int32_t
{
    editNotePitch = 0,
    editNoteSlope = 1,
    editNoteVibrato = 2,
    editPitchDrawing = 3,
    editAutoPitchCorrect = 4,
    editNoteFormants = 5,
    editNoteAmplitude = 6,
    editNoteSibilantAmplitude = 7,
    editNoteMute = 8,
    editTimingChange = 9,
    editNoteSplit = 10,
    editNoteMerge = 11,
    editOvertoneMagnitude = 12,
    editHarmonyTimeline = 13,
    editNewHarmonyVoice = 14,
    editDeleteHarmonyVoice = 15,
    editHarmonyVoiceVolume = 16,
    editHarmonyVoicePan = 17,
    editHarmonyVoicePitch = 18,
    editHarmonyVoiceFormants = 19,
    editHarmonyVoicePhase = 20,
    editMainPitchShift = 21,
    editMainFormantShift = 22,
    editMainVolume = 23,
    editMainPan = 24,
    editAudioTransfer = 25,
    editDeleteNotes = 26,
    editProcessingRegion = 27,
    editNone = 28,
    numEditKinds = 28
};

/** The category of an edit kind, by which the editor chooses its undo path: 0 note and
    harmony-timeline edits, 1 harmony voice settings, 2 main controls, 3 audio transfer,
    4 covered ranges, 5 clip deletion. Values outside 0 to 27 give 0. */
int32_t getEditKindCategory (int32_t kind) noexcept;

/** The values before and after one undoable change of one kind. A plain value: every copy owns
    its vectors. */
struct EditRecord
{
    int32_t kind = editNone;
    int32_t id = 0;
    float value = 0.0f;
    int32_t index = 0;
    int32_t startFrame = 0;
    int32_t endFrame = -1;
    float valueBefore = 0.0f;
    float valueAfter = 0.0f;
    bool temporary = false;
    std::vector<float> before;
    std::vector<float> after;
    std::vector<int32_t> extraBefore;
    std::vector<int32_t> extraAfter;
};

/** The records of one user action and the clip whose time range is shown after its undo and
    redo (-1 = none). Undo and redo apply the records in list order. */
struct UndoStep
{
    int32_t clipId = -1;
    std::vector<EditRecord> records;
};

/** What undo and redo tell the track panel: the time range to show (both -1 for none) and
    whether to follow the pitch there. */
struct UndoResult
{
    float rangeStart = -1.0f;
    float rangeEnd = -1.0f;
    bool followPitch = true;

    bool operator== (const UndoResult& o) const noexcept
    {
        return rangeStart == o.rangeStart && rangeEnd == o.rangeEnd && followPitch == o.followPitch;
    }
};

} // namespace harlune
