#pragma once

// Sound files built byte by byte from the published layouts of their containers, so that a
// test can say exactly what a damaged header claims; and small real FLAC and Ogg Vorbis files
// written by the framework's encoders. Shared by the opener's tests and the fuzz seeds.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace harlune::test
{

using Bytes = std::vector<std::uint8_t>;

inline void put (Bytes& b, const char* fourCc)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) fourCc[i]);
}

// Appends element by element: GCC 12 at -O3 takes a range insert into an empty vector for an
// overflow.
inline void append (Bytes& b, const Bytes& more)
{
    b.reserve (b.size() + more.size());
    for (auto v : more)
        b.push_back (v);
}

inline void putLe (Bytes& b, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

inline void putBe (Bytes& b, std::uint64_t v, int bytes)
{
    for (int i = bytes; --i >= 0;)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

// 16-bit samples of a 220 Hz tone at a quarter of full scale, little-endian.
inline Bytes toneSamples16 (int frames, int channels, bool bigEndian = false)
{
    Bytes b;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto v = (std::uint16_t) (std::int16_t) std::lround (8192.0 * std::sin (2.0 * M_PI * 220.0 * i / 44100.0));
            bigEndian ? putBe (b, v, 2) : putLe (b, v, 2);
        }
    return b;
}

struct WavLayout
{
    std::uint16_t format = 1;          // PCM
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::int64_t dataClaim = -1;       // the data chunk's length field; -1: the payload's size
    bool dataBeforeFormat = false;
    Bytes chunkBeforeData;             // a whole extra chunk (header and body) before "data"
    Bytes chunkAfterData;              // and one after it
};

inline Bytes wavFile (const WavLayout& w, const Bytes& payload)
{
    Bytes fmt;
    put (fmt, "fmt ");
    putLe (fmt, 16, 4);
    putLe (fmt, w.format, 2);
    putLe (fmt, w.channels, 2);
    putLe (fmt, w.rate, 4);
    putLe (fmt, (std::uint64_t) w.rate * w.channels * w.bits / 8, 4);
    putLe (fmt, (std::uint64_t) w.channels * w.bits / 8, 2);
    putLe (fmt, w.bits, 2);

    Bytes data;
    put (data, "data");
    putLe (data, w.dataClaim >= 0 ? (std::uint64_t) w.dataClaim : payload.size(), 4);
    append (data, payload);
    if (payload.size() % 2 == 1 && w.dataClaim < 0)
        data.push_back (0);

    Bytes body;
    put (body, "WAVE");
    const auto& first = w.dataBeforeFormat ? data : fmt;
    const auto& second = w.dataBeforeFormat ? fmt : data;
    append (body, first);
    append (body, w.chunkBeforeData);
    append (body, second);
    append (body, w.chunkAfterData);

    Bytes file;
    put (file, "RIFF");
    putLe (file, std::min<std::uint64_t> (0xffffffffu, body.size() + (w.dataClaim >= 0 ? (std::uint64_t) w.dataClaim : 0)), 4);
    append (file, body);
    return file;
}

// A chunk whose length field claims `claim` bytes but holds only `held`.
inline Bytes chunk (const char* id, std::uint32_t claim, std::size_t held)
{
    Bytes b;
    put (b, id);
    putLe (b, claim, 4);
    b.resize (b.size() + held, 0x20);
    return b;
}

// An AIFF file: COMM claims `frameClaim` frames, SSND holds the payload (big-endian 16-bit).
inline Bytes aiffFile (std::uint16_t channels, std::uint32_t frameClaim, const Bytes& payload, std::int64_t ssndClaim = -1)
{
    Bytes comm;
    put (comm, "COMM");
    putBe (comm, 18, 4);
    putBe (comm, channels, 2);
    putBe (comm, frameClaim, 4);
    putBe (comm, 16, 2);
    // 44100 as an 80-bit extended float: exponent 16383 + 15, mantissa 44100 << 16 << 32.
    putBe (comm, 0x400e, 2);
    putBe (comm, 0xac440000u, 4);
    putBe (comm, 0, 4);

    Bytes ssnd;
    put (ssnd, "SSND");
    putBe (ssnd, ssndClaim >= 0 ? (std::uint64_t) ssndClaim : payload.size() + 8, 4);
    putBe (ssnd, 0, 4);   // offset
    putBe (ssnd, 0, 4);   // block size
    append (ssnd, payload);

    Bytes file;
    put (file, "FORM");
    putBe (file, 4 + comm.size() + ssnd.size(), 4);
    put (file, "AIFF");
    append (file, comm);
    append (file, ssnd);
    return file;
}

// A file written by one of the framework's encoders (FLAC, Ogg Vorbis): a tone of `frames`.
inline Bytes encodedTone (juce::AudioFormat& format, int frames, int channels, int bits, int quality = 0,
                          double rate = 44100.0)
{
    juce::AudioBuffer<float> tone (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            tone.setSample (c, i, 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * i / 44100.0));

    juce::MemoryBlock block;
    {
        auto* out = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, rate, (unsigned) channels, bits, {}, quality));
        if (writer == nullptr)
        {
            delete out;
            return {};
        }
        writer->writeFromAudioSampleBuffer (tone, 0, frames);
    }
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// MPEG-1 Layer III frames of silence, 128 kbit/s, 44100 Hz, mono: a 4-byte header, empty side
// information and main data (417 bytes a frame, 1152 samples).
inline Bytes silentMp3 (int frames)
{
    Bytes b;
    for (int f = 0; f < frames; ++f)
    {
        putBe (b, 0xfffb90c4u, 4);
        b.resize (b.size() + 413, 0);
    }
    return b;
}

inline Bytes cut (Bytes b, std::size_t size)
{
    b.resize (std::min (size, b.size()));
    return b;
}

} // namespace harlune::test
