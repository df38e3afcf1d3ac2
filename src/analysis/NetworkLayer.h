#pragma once

// Fixed-weight layers of the analysis networks: logistic hidden units and one linear output,
// all in single precision. The sizes are template constants, so every evaluation below is a
// fixed sum that the compiler lays out straight (no general matrix code, no allocation).

#include <array>
#include <cmath>

namespace harlune
{

/** The logistic function 1 / (1 + e^-z), evaluated as (tanh (z / 2) + 1) / 2 in float. */
inline float logisticUnit (float z) noexcept
{
    return (std::tanh (z * 0.5f) + 1.0f) * 0.5f;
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
            out[u] = logisticUnit (z + bias[(size_t) u]);
        }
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
