/*
 * Decodes M4A and CAF streams to float samples by feeding FFmpeg from a JUCE input stream. The
 * format object builds a reader and keeps it only if open() sets up demuxer, decoder and converter
 * and finds a positive length. Reads then pull in a chain: readSamples() empties a per-channel
 * store, decodeNext() refills it one frame at a time, and appendFrame() converts that frame to
 * planar float. The store, its read index and the current sample position are shared state, so a
 * reader serves one caller at a time. Moving forward decodes and drops samples, while moving back
 * restarts the stream from its beginning.
 */
#include "platform/CompressedAudioFiles.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace harlune
{

namespace
{
    constexpr int ioBufferBytes = 32768;

    // The libraries' input through the framework's stream.
    int readPacket (void* opaque, uint8_t* buffer, int size)
    {
        // The opaque pointer is the stream given to avio_alloc_context in open().
        auto* in = static_cast<juce::InputStream*> (opaque);
        const int got = in->read (buffer, size);
        // FFmpeg wants an explicit end code rather than a count of 0, so an empty read and a
        // negative result both become AVERROR_EOF.
        return got > 0 ? got : AVERROR_EOF;
    }

    // Answers FFmpeg's seek and size requests. With a length of 1000, SEEK_END and offset -8 moves
    // to 992 and returns 992; a negative target or a failed move gives -1.
    int64_t seekStream (void* opaque, int64_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (opaque);
        // A size query asks for the total length only and must leave the read position alone.
        if ((whence & AVSEEK_SIZE) != 0)
            return in->getTotalLength();
        // The force flag can be combined with the whence value, so it has to go before the
        // comparisons below.
        whence &= ~AVSEEK_FORCE;
        juce::int64 target = offset;
        if (whence == SEEK_CUR)
            target += in->getPosition();
        else if (whence == SEEK_END)
            target += in->getTotalLength();
        else if (whence != SEEK_SET)
            return -1;
        return target >= 0 && in->setPosition (target) ? target : -1;
    }

    class CompressedAudioReader : public juce::AudioFormatReader
    {
    public:
        // The base class takes the stream as its input member and deletes it in its own
        // destructor, which runs after the one below.
        explicit CompressedAudioReader (juce::InputStream* source) : juce::AudioFormatReader (source, CompressedAudioFormat::formatName)
        {
        }

        // The stream outlives this body, so the libraries are closed while their source still
        // exists. Members are null until open() creates them, and the free functions accept that,
        // so a reader whose open() stopped halfway is destroyed the same way.
        ~CompressedAudioReader() override
        {
            av_packet_free (&packet);
            av_frame_free (&frame);
            swr_free (&resampler);
            avcodec_free_context (&codec);
            avformat_close_input (&container);
            // FFmpeg may have replaced the buffer allocated in open(), so the one the context
            // holds now is freed. Closing the container leaves a custom I/O context to its owner,
            // which is why both are freed here.
            if (io != nullptr)
                av_freep (&io->buffer);
            avio_context_free (&io);
        }

        /** False when the stream holds no audio the libraries can decode. */
        bool open()
        {
            auto* buffer = static_cast<uint8_t*> (av_malloc (ioBufferBytes));
            if (buffer == nullptr)
                return false;
            io = avio_alloc_context (buffer, ioBufferBytes, 0, input, readPacket, nullptr, seekStream);
            if (io == nullptr)
            {
                // No context took the buffer over, so the destructor would not find it.
                av_free (buffer);
                return false;
            }

            container = avformat_alloc_context();
            if (container == nullptr)
                return false;
            container->pb = io;
            // Marks the I/O context as the caller's, so that the library does not close it.
            container->flags |= AVFMT_FLAG_CUSTOM_IO;
            // Only the two containers this reader is for: every other file belongs to another
            // format, or to none.
            container->format_whitelist = av_strdup ("mov,caf");
            if (avformat_open_input (&container, nullptr, nullptr, nullptr) < 0)
                return false;   // the context is freed by the failed open
            if (avformat_find_stream_info (container, nullptr) < 0)
                return false;

            const AVCodec* decoder = nullptr;
            streamIndex = av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
            if (streamIndex < 0 || decoder == nullptr)
                return false;
            stream = container->streams[streamIndex];

            codec = avcodec_alloc_context3 (decoder);
            if (codec == nullptr || avcodec_parameters_to_context (codec, stream->codecpar) < 0
                || avcodec_open2 (codec, decoder, nullptr) < 0)
                return false;

            const int channels = codec->ch_layout.nb_channels;
            if (channels <= 0 || codec->sample_rate <= 0)
                return false;

            AVChannelLayout layout;
            av_channel_layout_default (&layout, channels);
            AVChannelLayout inputLayout;
            if (av_channel_layout_copy (&inputLayout, &codec->ch_layout) < 0)
                return false;
            // Some streams state only a channel count; the default layout for that count then
            // describes the input to the converter.
            if (inputLayout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default (&inputLayout, channels);
            // Both sides have the same sample rate, so the converter changes sample format and
            // channel layout but not the rate. Output is planar float, one array per channel, as
            // pending stores it.
            const int made = swr_alloc_set_opts2 (&resampler, &layout, AV_SAMPLE_FMT_FLTP, codec->sample_rate,
                                                  &inputLayout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
            av_channel_layout_uninit (&inputLayout);
            av_channel_layout_uninit (&layout);
            if (made < 0 || swr_init (resampler) < 0)
                return false;

            frame = av_frame_alloc();
            packet = av_packet_alloc();
            if (frame == nullptr || packet == nullptr)
                return false;

            sampleRate = codec->sample_rate;
            numChannels = (unsigned int) channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            // One vector per channel. The check above ensures at least one, so pending[0] exists
            // and its size can stand for all of them.
            pending.assign ((size_t) channels, {});
            lengthInSamples = promisedLength();
            if (lengthInSamples <= 0)
                lengthInSamples = countSamples();
            return lengthInSamples > 0;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // Consecutive reads continue at position and need no move.
            if (startSampleInFile != position && ! moveTo (startSampleInFile))
            {
                clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                return false;
            }

            int done = 0;
            while (done < numSamples)
            {
                const int available = (int) (pending[0].size() - pendingStart);
                if (available == 0)
                {
                    // Success may still add no samples, so the loop measures again instead of
                    // assuming there is data. For 1500 samples from frames of 1024, it copies
                    // 1024, decodes again, copies 476 and leaves 548 pending.
                    if (! decodeNext())
                        break;
                    continue;
                }
                const int n = std::min (available, numSamples - done);
                for (int c = 0; c < numDestChannels; ++c)
                {
                    if (destChannels[c] == nullptr)
                        continue;
                    // The interface passes int pointers, but usesFloatingPointData is set, so the
                    // memory holds floats.
                    auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                    if (c < (int) numChannels)
                        std::memcpy (out, pending[(size_t) c].data() + pendingStart, sizeof (float) * (size_t) n);
                    else
                        std::fill (out, out + n, 0.0f);
                }
                consume ((size_t) n);
                done += n;
            }

            if (done < numSamples)
            {
                clear (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
                return false;
            }
            return true;
        }

    private:
        // Length in samples from the stated duration, the stream's own first. An unknown duration
        // is a negative marker and fails the tests. A container duration of 2,500,000 microseconds
        // at 48000 Hz gives 120000 samples. 0 makes open() count instead.
        juce::int64 promisedLength() const
        {
            if (stream->duration > 0)
                return av_rescale_q (stream->duration, stream->time_base, AVRational { 1, codec->sample_rate });
            if (container->duration > 0)
                return av_rescale_q (container->duration, AVRational { 1, AV_TIME_BASE }, AVRational { 1, codec->sample_rate });
            return 0;
        }

        /** Without a stated length: decode once to the end, then start again. */
        juce::int64 countSamples()
        {
            juce::int64 total = 0;
            while (decodeNext())
            {
                // Only the count matters here, so each frame is dropped at once, which keeps
                // memory use at one frame. position stays untouched, as consume() is not involved.
                total += (juce::int64) pending[0].size();
                for (auto& channel : pending)
                    channel.clear();
                pendingStart = 0;
            }
            restart();
            return total;
        }

        void clear (int* const* dest, int numDest, int offset, int numSamples)
        {
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, numSamples, 0.0f);
        }

        // Marks n samples as read; n must not exceed what is pending. With 1024 stored, consuming
        // 1000 moves the index to 1000, and a further 24 empties the store and resets the index to
        // 0.
        void consume (size_t n)
        {
            pendingStart += n;
            position += (juce::int64) n;
            if (pendingStart == pending[0].size())
            {
                for (auto& channel : pending)
                    channel.clear();
                pendingStart = 0;
            }
        }

        bool restart()
        {
            for (auto& channel : pending)
                channel.clear();
            pendingStart = 0;
            position = 0;
            finished = false;
            draining = false;
            if (av_seek_frame (container, streamIndex, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                               AVSEEK_FLAG_BACKWARD) < 0)
                return false;
            // Besides dropping frames held from the old place, the flush ends draining; without it
            // a decoder that had reached its end would accept no more packets.
            avcodec_flush_buffers (codec);
            // Closing and initialising again discards samples buffered in the converter but keeps
            // its settings.
            swr_close (resampler);
            return swr_init (resampler) >= 0;
        }

        // From position 5000, a target of 9000 drops 4000 samples; a target of 3000 restarts and
        // drops 3000. False when the stream ends first.
        bool moveTo (juce::int64 target)
        {
            if (target < position && ! restart())
                return false;
            while (position < target)
            {
                const auto available = (juce::int64) (pending[0].size() - pendingStart);
                if (available == 0)
                {
                    if (! decodeNext())
                        return false;
                    continue;
                }
                consume ((size_t) std::min (available, target - position));
            }
            return true;
        }

        /** Appends the next decoded frame to pending; false at the end of what can be decoded. */
        bool decodeNext()
        {
            while (! finished)
            {
                const int received = avcodec_receive_frame (codec, frame);
                if (received == 0)
                {
                    const bool converted = appendFrame();
                    av_frame_unref (frame);
                    if (! converted)
                        finished = true;
                    return converted;
                }
                // EAGAIN means the decoder wants another packet. Once draining there is none to
                // give, so that and every other code ends decoding until restart() clears the
                // flag.
                if (received != AVERROR (EAGAIN) || draining)
                {
                    finished = true;
                    break;
                }

                if (av_read_frame (container, packet) < 0)
                {
                    // End of file and a read error are treated alike: the null packet tells the
                    // decoder to hand out the frames it still holds, and the loop collects them.
                    draining = true;
                    avcodec_send_packet (codec, nullptr);
                    continue;
                }
                if (packet->stream_index == streamIndex)
                    avcodec_send_packet (codec, packet);   // a damaged packet is skipped
                // Packets of other streams are read too, and each one must be released before the
                // next read.
                av_packet_unref (packet);
            }
            return false;
        }

        bool appendFrame()
        {
            // An upper bound that includes samples buffered in the converter; the vectors grow to
            // it and are cut to the real count afterwards. An empty frame counts as success with
            // nothing added.
            const int capacity = swr_get_out_samples (resampler, frame->nb_samples);
            if (capacity <= 0)
                return frame->nb_samples == 0;
            const auto before = pending[0].size();
            std::vector<uint8_t*> outputs;
            for (auto& channel : pending)
            {
                channel.resize (before + (size_t) capacity);
                outputs.push_back (reinterpret_cast<uint8_t*> (channel.data() + before));
            }
            const int got = swr_convert (resampler, outputs.data(), capacity,
                                         const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
            // Every channel gets the same length, also after a failed conversion, when the store
            // returns to its former size.
            for (auto& channel : pending)
                channel.resize (before + (size_t) std::max (0, got));
            return got >= 0;
        }

        AVIOContext* io = nullptr;
        AVFormatContext* container = nullptr;
        AVCodecContext* codec = nullptr;
        SwrContext* resampler = nullptr;
        AVFrame* frame = nullptr;
        AVPacket* packet = nullptr;
        // Points into container, which owns it, so it is not freed separately.
        AVStream* stream = nullptr;
        int streamIndex = -1;
        // Set once the null packet has been sent: no more packets are read, but frames may still
        // come out.
        bool draining = false;
        bool finished = false;

        std::vector<std::vector<float>> pending;   // decoded, planar, not yet read
        // Index of the first unread sample, the same for every channel and never beyond their
        // size.
        size_t pendingStart = 0;
        juce::int64 position = 0;                  // the sample that pending[.][pendingStart] is
    };
}

juce::StringArray compressedAudioFileExtensions()
{
    return { ".m4a", ".caf" };
}

CompressedAudioFormat::CompressedAudioFormat() : juce::AudioFormat (formatName, compressedAudioFileExtensions())
{
}

juce::AudioFormatReader* CompressedAudioFormat::createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails)
{
    if (source == nullptr)
        return nullptr;
    auto reader = std::make_unique<CompressedAudioReader> (source);
    // Whoever used the stream before may have left it elsewhere, and the demuxer has to see the
    // beginning of the file.
    source->setPosition (0);
    if (reader->open())
        return reader.release();

    // The reader is destroyed on return and would delete its input with it.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;   // the caller keeps its stream
    return nullptr;
}

} // namespace harlune
