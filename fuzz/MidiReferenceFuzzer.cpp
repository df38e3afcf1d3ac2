// Feeds arbitrary bytes to the MIDI reference reader, the way a dropped or chosen ".mid" file
// reaches it: no read may crash, leak or allocate without bound, and what it returns keeps the
// reader's promises (named tracks with notes, keys 0 to 127, velocities in (0, 1], lengths not
// negative).

#include "ui/editor/MidiReferenceReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    if (const auto reference = harlune::readMidiReference (in))
    {
        for (const auto& track : reference->tracks)
        {
            if (track.notes.empty() || track.name.isEmpty())
                std::abort();
            for (const auto& note : track.notes)
                if (note.velocity <= 0.0f || note.velocity > 1.0f || note.length < 0.0f || note.noteNumber < 0
                    || note.noteNumber > 127)
                    std::abort();
        }
        if (reference->denominator < 1 || ! (reference->tempo > 0.0))
            std::abort();
    }
    return 0;
}
