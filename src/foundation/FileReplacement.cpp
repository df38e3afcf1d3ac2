/*
 * Checks the target, lets the caller fill a hidden temporary file and swaps it in, with a separate
 * message for each way this can fail.
 */
#include "foundation/FileReplacement.h"

namespace harlune
{

juce::Result replaceFileWithContent (const juce::File& file,
                                     const std::function<bool (juce::OutputStream&)>& writeContent)
{
    constexpr int bufferBytes = 16384;

    if (file.isDirectory())
        return juce::Result::fail ("A folder of that name exists.");
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("The folder does not exist.");

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        // The block around this stream ends before the swap, so the file is closed by then.
        juce::FileOutputStream out (temporary.getFile(), bufferBytes);
        if (! out.openedOk())
            return juce::Result::fail ("The file could not be created: " + out.getStatus().getErrorMessage());

        const bool complete = writeContent (out);
        out.flush();
        // Tested before the callback's answer: a write error may also make writeContent return
        // false, and the stream's status names the cause.
        if (out.getStatus().failed())
            return juce::Result::fail ("The file could not be written: " + out.getStatus().getErrorMessage());
        if (! complete)
            return juce::Result::fail ("The content could not be written completely.");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The file could not be replaced.");
    return juce::Result::ok();
}

} // namespace harlune
