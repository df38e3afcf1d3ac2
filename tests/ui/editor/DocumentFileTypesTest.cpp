/*
 * Sorts file paths by their ending into documents to open, MIDI references and the rest, with one
 * table checked against all three path tests, so that what a drag accepts stays exactly the sum of
 * the other two.
 */
#include "ui/editor/DocumentFileTypes.h"

#include <gtest/gtest.h>

namespace harlune::test
{

TEST (DocumentFileTypes, TellsDocumentsAndMidiFilesApartInAnyLetterCase)
{
    // The last five rows show that only the final extension of the file name counts, not an
    // earlier one, a bare name or a folder's.
    const struct { const char* path; bool openable; bool midi; } cases[] = {
        { "/a/take.wav", true, false },
        { "/a/TAKE.WAV", true, false },
        { "/a/take.aif", true, false },
        { "/a/take.Aiff", true, false },
        { "/a/take.caf", true, false },
        { "/a/take.m4a", true, false },
        { "/a/take.flac", true, false },
        { "/a/take.ogg", true, false },
        { "/a/take.mp3", true, false },
        { "/a/song.hrp", true, false },
        { "/a/song.HRP", true, false },
        { "/a/ref.mid", false, true },
        { "/a/ref.MID", false, true },     // accepted while dragging, and now loaded as well
        { "/a/ref.Midi", false, true },
        { "/a/notes.txt", false, false },
        { "/a/take.wav.txt", false, false },
        { "/a/wav", false, false },
        { "/a.wav/take", false, false },
        { "", false, false },
    };
    for (const auto& c : cases)
    {
        // The path is printed because a failed row doesn't stop the loop.
        EXPECT_EQ (isOpenableDocumentPath (c.path), c.openable) << c.path;
        EXPECT_EQ (isMidiReferencePath (c.path), c.midi) << c.path;
        EXPECT_EQ (isDragAcceptedPath (c.path), c.openable || c.midi) << c.path;
    }
}

} // namespace harlune::test
