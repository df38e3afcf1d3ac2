// Feeds arbitrary bytes to the track analysis reader the way a project file holds its sources: a
// serialization container whose payload is a run of records, each behind the int32 id it is
// filed under. A container whose digest does not match is read no further, as the loader does.
// No read may crash, leak or allocate without bound. Every record the reader accepts must also
// survive what the editor then does with a loaded record, and must write back to bytes that read
// to the same record again.

#include <juce_core/juce_core.h>

#include "foundation/SerializationStreams.h"
#include "model/Arrangement.h"
#include "model/DocumentEditor.h"
#include "model/TrackAnalysis.h"

#include <cstdint>
#include <set>
#include <vector>

namespace
{

// The document's owner, which a record reads its colour mode from; the reader calls nothing else.
class QuietEditor : public harlune::DocumentEditor
{
public:
    bool isHostBound() const override { return false; }
    juce::CriticalSection& getDocumentLock() override { return lock; }
    void markDocumentChanged (int32_t, bool) override {}
    void syncTrackPlayer (int32_t) override {}
    void setRangeList (const std::vector<std::pair<float, float>>&) override {}
    void refreshMenuBar() override {}

private:
    juce::CriticalSection lock;
};

juce::MemoryBlock written (const harlune::TrackAnalysis& record)
{
    juce::MemoryOutputStream out;
    record.write (out);
    return out.getMemoryBlock();
}

// What the editor and the renderers ask of every record once it is loaded.
void useLoadedRecord (harlune::TrackAnalysis& record)
{
    volatile float sink = 0;

    for (int f = 0; f < record.getFrameCount(); ++f)
        sink = sink + (record.isFrameActive (f) ? 1.0f : 0.0f);

    std::set<int> everyNote;
    for (int k = 0; k < (int) record.notes.size(); ++k)
    {
        sink = sink + record.estimateNotePitch (k);
        everyNote.insert (k);
    }

    sink = sink + (float) record.sibilantRangesOfNotes (everyNote, false).size();
    sink = sink + (float) record.relativeNotePositions (everyNote).size();
    record.revertToBase();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    QuietEditor editor;
    harlune::Arrangement arrangement (editor);

    juce::MemoryInputStream source (data, size, false);
    harlune::SerializationInputStream in (source);
    if (in.isDamaged())
        return 0;

    for (int item = 0; item < 8 && ! in.isExhausted(); ++item)
    {
        const auto id = in.readInt();
        auto record = harlune::TrackAnalysis::read (&arrangement, in);
        if (record == nullptr)
            break;
        record->sourceId = id;

        // Written and read again, an accepted record must give the same bytes: nothing the reader
        // takes in may be lost or changed on the way to the next save.
        const auto bytes = written (*record);
        juce::MemoryInputStream again (bytes, false);
        auto reread = harlune::TrackAnalysis::read (&arrangement, again);
        if (reread == nullptr || again.getNumBytesRemaining() != 0 || written (*reread) != bytes)
            __builtin_trap();

        useLoadedRecord (*record);
    }

    return 0;
}
