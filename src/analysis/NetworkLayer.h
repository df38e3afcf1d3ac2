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

/** The weights of a layer by input: the units' weights of input i side by side. */
template <int Inputs, int Units>
constexpr std::array<std::array<float, Units>, Inputs> byInput (const std::array<std::array<float, Inputs>, Units>& weights)
{
    std::array<std::array<float, Units>, Inputs> t {};
    for (size_t u = 0; u < (size_t) Units; ++u)
        for (size_t i = 0; i < (size_t) Inputs; ++i)
            t[i][u] = weights[u][i];
    return t;
}

/** One layer of logistic units: weights[u][i] multiplies input i of unit u. */
template <int Inputs, int Units>
struct LogisticLayer
{
    std::array<std::array<float, Inputs>, Units> weights {};
    std::array<float, Units> bias {};
    /** The same weights by input, made from weights when the table is built. */
    std::array<std::array<float, Units>, Inputs> weightsByInput = byInput<Inputs, Units> (weights);

    /** Every unit's sum is 0 + w[u][0] in[0] + w[u][1] in[1] + ..., in that order, plus the
        bias; the units' sums advance side by side (vector code). */
    void evaluate (const float* in, float* out) const noexcept
    {
        std::array<float, Units> z {};
        for (int i = 0; i < Inputs; ++i)
        {
            const float x = in[i];
            const auto& w = weightsByInput[(size_t) i];
            for (int u = 0; u < Units; ++u)
                z[(size_t) u] += w[(size_t) u] * x;
        }
        for (int u = 0; u < Units; ++u)
            out[u] = z[(size_t) u] + bias[(size_t) u];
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
