#pragma once

// Fixed-weight layers of the analysis networks: logistic hidden units and one linear output,
// all in single precision. The sizes are template constants, so every evaluation below is a
// fixed sum that the compiler lays out straight (no general matrix code, no allocation).

#include "platform/VectorOps.h"

#include <array>
#include <cstddef>

namespace harlune
{

/** The logistic function 1 / (1 + e^-z) of n sums, evaluated as (tanh (z / 2) + 1) / 2 in
    float, with the vectorised tanh (within two units in the last place of the C library's). */
inline void logisticUnits (float* z, int n) noexcept
{
    for (int u = 0; u < n; ++u)
        z[u] *= 0.5f;
    vec::tanh (z, z, n);
    for (int u = 0; u < n; ++u)
        z[u] = (z[u] + 1.0f) * 0.5f;
}

inline float logisticUnit (float z) noexcept
{
    logisticUnits (&z, 1);
    return z;
}

/** One layer of logistic units: weights[u][i] multiplies input i of unit u. */
template <int Inputs, int Units>
struct LogisticLayer
{
    std::array<std::array<float, Inputs>, Units> weights {};
    std::array<float, Units> bias {};

    void evaluate (const float* in, float* out) const noexcept
    {
        for (int u = 0; u < Units; ++u)
        {
            float z = 0.0f;
            for (int i = 0; i < Inputs; ++i)
                z += weights[(size_t) u][(size_t) i] * in[i];
            out[u] = z + bias[(size_t) u];
        }
        logisticUnits (out, Units);   // all units at once: vector code
    }
};

/** The linear output unit over the last hidden layer. */
template <int Inputs>
struct LinearOutput
{
    std::array<float, Inputs> weights {};
    float bias = 0.0f;

    float evaluate (const float* in) const noexcept
    {
        float sum = 0.0f;
        for (int i = 0; i < Inputs; ++i)
            sum += weights[(size_t) i] * in[i];
        return sum + bias;
    }
};

/** A network of one hidden layer. */
template <int Inputs, int Hidden>
struct OneLayerNetwork
{
    LogisticLayer<Inputs, Hidden> hidden;
    LinearOutput<Hidden> output;

    float evaluate (const float* in) const noexcept
    {
        std::array<float, Hidden> h;
        hidden.evaluate (in, h.data());
        return output.evaluate (h.data());
    }
};

/** A network of two hidden layers, the second fed by the first. */
template <int Inputs, int Hidden>
struct TwoLayerNetwork
{
    LogisticLayer<Inputs, Hidden> first;
    LogisticLayer<Hidden, Hidden> second;
    LinearOutput<Hidden> output;

    float evaluate (const float* in) const noexcept
    {
        std::array<float, Hidden> h1, h2;
        first.evaluate (in, h1.data());
        second.evaluate (h1.data(), h2.data());
        return output.evaluate (h2.data());
    }

    /** Number of weights and biases of the network. */
    static constexpr int weightCount = Hidden * (Inputs + 1) + Hidden * (Hidden + 1) + Hidden + 1;
};

} // namespace harlune
