/*
 * Runs libFLAC over a whole stream in one pass, comparing frame headers with STREAMINFO and adding
 * up block sizes. libFLAC pulls bytes through the read callback and hands STREAMINFO to the
 * metadata callback; both reach the same Pass through the user data pointer. The metadata has to
 * be processed before the frames, as it supplies the values they are compared with.
 */
#include "analysis/FlacFrameCheck.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <memory>

namespace harlune
{
namespace
{
    // State shared by the callbacks during one run; it must outlive the decoder, which keeps a
    // pointer to it.
    struct Pass
    {
        juce::InputStream& in;
        bool haveStreamInfo = false;
        FLAC__StreamMetadata_StreamInfo info {};
    };

    FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& in = static_cast<Pass*> (data)->in;
        // The cap of 1 << 20 bytes keeps the size_t request within int; libFLAC simply asks again
        // for more.
        const auto got = in.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = got > 0 ? (size_t) got : 0;
        // A failed read is treated like the end of the stream, so the pass ends with the samples
        // counted so far.
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* data)
    {
        return static_cast<Pass*> (data)->in.isExhausted();
    }

    void takeStreamInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        auto& pass = *static_cast<Pass*> (data);
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            // Copied by value, since libFLAC owns the metadata object only lent to this callback.
            pass.info = metadata->data.stream_info;
            pass.haveStreamInfo = true;
        }
    }

    // Frames are skipped, never written: their samples are not needed.
    FLAC__StreamDecoderWriteStatus ignoreSamples (const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                  const FLAC__int32* const[], void*)
    {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // Damaged frames are passed over, as the framework's reader passes over them.
    void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
    };

    // What in the last frame header read contradicts STREAMINFO, or null.
    const char* frameDisagreement (const FLAC__StreamDecoder* decoder, const FLAC__StreamMetadata_StreamInfo& info)
    {
        // These getters describe the frame most recently read, so they are meaningful only after a
        // frame has been skipped successfully.
        if (FLAC__stream_decoder_get_channels (decoder) != info.channels)
            return "a frame's channel count differs from the stream's";
        if (FLAC__stream_decoder_get_bits_per_sample (decoder) != info.bits_per_sample)
            return "a frame's sample size differs from the stream's";
        if (FLAC__stream_decoder_get_sample_rate (decoder) != info.sample_rate)
            return "a frame's sample rate differs from the stream's";
        // Only a longer block is refused; a shorter one is normal, as the last frame of a stream
        // often is.
        if (FLAC__stream_decoder_get_blocksize (decoder) > info.max_blocksize)
            return "a frame is longer than the stream's largest block";
        return nullptr;
    }
}

FlacFrameCheck FlacFrameCheck::run (juce::InputStream& in)
{
    FlacFrameCheck result;
    Pass pass { in };
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> owner (FLAC__stream_decoder_new());
    auto* decoder = owner.get();
    // The seek, tell and length callbacks are null because the pass only moves forward.
    if (decoder == nullptr
        || FLAC__stream_decoder_init_stream (decoder, readBytes, nullptr, nullptr, nullptr, isAtEnd, ignoreSamples,
                                             takeStreamInfo, ignoreError, &pass)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        result.disagreement = "the FLAC decoder cannot start";
        return result;
    }

    // The return value is not needed: haveStreamInfo tells whether the block arrived.
    FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    if (! pass.haveStreamInfo)
    {
        result.disagreement = "the stream has no STREAMINFO block";
        return result;
    }

    // Each call reads one frame (its header, subframes and checksum, without rebuilding its
    // samples), or returns at the end of the stream; frames that fail their checksum are
    // passed over inside the call.
    while (FLAC__stream_decoder_skip_single_frame (decoder))
    {
        // The skip call also returns true at the end of the stream. Without this test the loop
        // would not stop there, and the last frame's block size would be added again.
        const auto state = FLAC__stream_decoder_get_state (decoder);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
        result.disagreement = frameDisagreement (decoder, pass.info);
        if (result.disagreement != nullptr)
            break;
        // Reached only by frames that agree, so blocks of 4096, 4096 and 1000 give 9192, while a
        // disagreeing third frame leaves 8192.
        result.decodedSamples += FLAC__stream_decoder_get_blocksize (decoder);
    }
    return result;
}

} // namespace harlune
