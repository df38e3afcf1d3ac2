#include "analysis/FlacFrameCheck.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace harlune
{
namespace
{
    struct Pass
    {
        juce::InputStream& in;
        FlacFrameCheck result;
        bool haveStreamInfo = false;
        FLAC__StreamMetadata_StreamInfo info {};
    };

    FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& in = static_cast<Pass*> (data)->in;
        const auto got = in.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = got > 0 ? (size_t) got : 0;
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
            pass.info = metadata->data.stream_info;
            pass.haveStreamInfo = true;
        }
    }

    const char* disagreement (const FLAC__FrameHeader& frame, const FLAC__StreamMetadata_StreamInfo& info)
    {
        if (frame.channels != info.channels)
            return "a frame's channel count differs from the stream's";
        if (frame.bits_per_sample != info.bits_per_sample)
            return "a frame's sample size differs from the stream's";
        if (frame.sample_rate != info.sample_rate)
            return "a frame's sample rate differs from the stream's";
        if (frame.blocksize > info.max_blocksize)
            return "a frame is longer than the stream's largest block";
        return nullptr;
    }

    FLAC__StreamDecoderWriteStatus checkFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                               const FLAC__int32* const[], void* data)
    {
        auto& pass = *static_cast<Pass*> (data);
        pass.result.disagreement = pass.haveStreamInfo ? disagreement (frame->header, pass.info)
                                                       : "the stream has no STREAMINFO block";
        if (pass.result.disagreement != nullptr)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        pass.result.decodedSamples += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // Damaged frames are skipped, as the framework's reader skips them.
    void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
    };
}

FlacFrameCheck FlacFrameCheck::run (juce::InputStream& in)
{
    Pass pass { in, {} };
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr
        || FLAC__stream_decoder_init_stream (decoder.get(), readBytes, nullptr, nullptr, nullptr, isAtEnd, checkFrame,
                                             takeStreamInfo, ignoreError, &pass)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        pass.result.disagreement = "the FLAC decoder cannot start";
        return pass.result;
    }
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    if (pass.result.disagreement == nullptr && ! pass.haveStreamInfo)
        pass.result.disagreement = "the stream has no STREAMINFO block";
    return pass.result;
}

} // namespace harlune
