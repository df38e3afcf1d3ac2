#pragma once

// Project payloads written by hand, value by value in little-endian bytes, independently of the
// program's stream code. Each value carries the name of its field, and the builder remembers
// where every value ends, so a test can cut the payload at each boundary.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace harlune::test
{

class PayloadBuilder
{
public:
    struct Boundary
    {
        size_t offset;     // the byte after the value
        std::string field; // what the value is
    };

    PayloadBuilder& i32 (const char* field, int32_t v)
    {
        const auto u = (uint32_t) v;
        return put (field, { (uint8_t) u, (uint8_t) (u >> 8), (uint8_t) (u >> 16), (uint8_t) (u >> 24) });
    }

    PayloadBuilder& f32 (const char* field, float v)
    {
        int32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        return i32 (field, bits);
    }

    PayloadBuilder& f64 (const char* field, double v)
    {
        uint64_t u;
        std::memcpy (&u, &v, sizeof (u));
        std::vector<uint8_t> b;
        for (int i = 0; i < 8; ++i)
            b.push_back ((uint8_t) (u >> (8 * i)));
        return put (field, b);
    }

    PayloadBuilder& flag (const char* field, bool v) { return put (field, { (uint8_t) (v ? 1 : 0) }); }

    PayloadBuilder& str (const char* field, const char* utf8)
    {
        std::vector<uint8_t> b (utf8, utf8 + std::strlen (utf8));
        b.push_back (0);
        return put (field, b);
    }

    PayloadBuilder& floats (const char* field, const std::vector<float>& values)
    {
        i32 (field, (int32_t) values.size());
        for (const auto v : values)
            f32 (field, v);
        return *this;
    }

    PayloadBuilder& ints (const char* field, const std::vector<int32_t>& values)
    {
        i32 (field, (int32_t) values.size());
        for (const auto v : values)
            i32 (field, v);
        return *this;
    }

    PayloadBuilder& flags (const char* field, const std::vector<bool>& values)
    {
        i32 (field, (int32_t) values.size());
        for (const auto v : values)
            flag (field, v);
        return *this;
    }

    const std::vector<uint8_t>& bytes() const noexcept { return data; }
    const std::vector<Boundary>& boundaries() const noexcept { return ends; }
    juce::MemoryBlock block() const { return { data.data(), data.size() }; }

private:
    PayloadBuilder& put (const char* field, const std::vector<uint8_t>& b)
    {
        data.insert (data.end(), b.begin(), b.end());
        ends.push_back ({ data.size(), field });
        return *this;
    }

    std::vector<uint8_t> data;
    std::vector<Boundary> ends;
};

} // namespace harlune::test
