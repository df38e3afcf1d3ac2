/*
 * Opens an Ogg Vorbis stream through vorbisfile and compares the header of each later link with
 * that of the first. The callbacks let the library read, seek and tell on a juce::InputStream,
 * passed through as its opaque data pointer. The first mismatch ends the comparison, and its
 * reason is a string literal that the caller need not free.
 */
#include "analysis/OggLinkCheck.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>

namespace harlune
{
namespace
{
    size_t readBytes (void* buffer, size_t size, size_t count, void* data)
    {
        auto& in = *static_cast<juce::InputStream*> (data);
        const auto wanted = size * count;
        if (size == 0 || wanted == 0)
            return 0;
        // The cap of 1048576 bytes keeps the cast to int in range. A short read is allowed, as
        // with fread.
        const auto got = in.read (buffer, (int) std::min<size_t> (wanted, 1 << 20));
        return got > 0 ? (size_t) got / size : 0;
    }

    int seekTo (void* data, ogg_int64_t offset, int whence)
    {
        auto& in = *static_cast<juce::InputStream*> (data);
        const auto base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength() : 0;
        return in.setPosition (base + offset) ? 0 : -1;
    }

    long tell (void* data) { return (long) static_cast<juce::InputStream*> (data)->getPosition(); }
}

const char* OggLinkCheck::disagreement (juce::InputStream& in)
{
    // The null close callback leaves the stream open and owned by the caller after ov_clear.
    const ov_callbacks callbacks { readBytes, seekTo, nullptr, tell };
    OggVorbis_File file;
    // A failed open releases what it allocated itself, so this return needs no ov_clear.
    if (ov_open_callbacks (&in, &file, nullptr, 0, callbacks) != 0)
        return "the Ogg Vorbis stream cannot be opened";

    const char* why = nullptr;
    const auto* first = ov_info (&file, 0);
    for (long link = 1; first != nullptr && why == nullptr && link < ov_streams (&file); ++link)
    {
        const auto* info = ov_info (&file, (int) link);
        if (info == nullptr || info->channels != first->channels)
            why = "a link of the chained stream has another channel count";
        else if (info->rate != first->rate)
            why = "a link of the chained stream has another sample rate";
    }
    if (first == nullptr)
        why = "the Ogg Vorbis stream has no header";
    ov_clear (&file);
    return why;
}

} // namespace harlune
