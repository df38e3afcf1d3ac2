// The fixed-weight networks against reference outputs computed independently
// (tools/network_reference.py), and the given units that the trained tables keep.

#include <gtest/gtest.h>

#include "analysis/BoundaryNetworkWeights.h"
#include "analysis/CandidateNetworkWeights.h"
#include "analysis/ContextNetworkWeights.h"
#include "analysis/VoicingNetworkWeights.h"

#include <array>
#include <cmath>

namespace harlune
{
namespace
{

TEST (DecisionNetworks, VoicingNetworkMatchesReference)
{
    struct Case { std::array<float, 5> x; double expected; };
    const Case cases[] = {
        { { 0.3f, 0.02f, 0.1f, 0.05f, 30.0f }, 1.075040429 },
        { { 0.05f, 0.3f, 2.0f, 0.6f, 3.0f }, 0.144752125 },
        { { 0.0f, 0.002f, 0.0f, 1.0f, 1.0f }, -0.149768986 },
        { { 0.9f, 0.01f, 0.05f, 0.02f, 80.0f }, 1.009250268 },
        { { 0.01f, 0.05f, 0.5f, 0.3f, 12.0f }, 0.418648089 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (voicingNetworkWeights.evaluate (c.x.data()), c.expected, 1e-6);
}

TEST (DecisionNetworks, BoundaryNetworkMatchesReference)
{
    // Inputs in the network's column order: level change, spectral change, pitch
    // fluctuation, level fluctuation, frame level, voiced.
    struct Case { std::array<float, 6> x; double expected; };
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 1.0f }, -0.016492246 },
        { { 0.02f, 0.05f, 0.1f, 0.3f, 0.4f, 1.0f }, 0.737174948 },
        { { -0.05f, -0.02f, 0.5f, 1.2f, 0.01f, -1.0f }, -0.279715302 },
        { { 0.1f, 0.1f, 0.0f, 0.0f, 0.8f, -1.0f }, 1.754964113 },
        { { -0.01f, 0.01f, 2.0f, 0.05f, 0.05f, 1.0f }, 0.730548762 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (boundaryNetworkWeights.evaluate (c.x.data()), c.expected, 1e-6);
}

TEST (DecisionNetworks, LogisticUnitIsTheTanhForm)
{
    EXPECT_FLOAT_EQ (logisticUnit (0.0f), 0.5f);
    EXPECT_NEAR (logisticUnit (2.0f), 1.0 / (1.0 + std::exp (-2.0)), 1e-7);
    EXPECT_NEAR (logisticUnit (-30.0f), 0.0, 1e-7);
}

TEST (DecisionNetworks, TrainedTablesKeepTheGivenUnits)
{
    // The first unit of the first layer and the output unit of both networks are given; the
    // training keeps them exactly.
    const std::array<float, 12> candidateFirst { -5.1624246f, 14.046961f, -0.13278742f, -0.27061796f, -5.063098f, 0.54192418f,
                                                 0.30989009f, -0.54502201f, 0.33031222f, 1.2730702f, -1.0307382f, 1.2737378f };
    const std::array<float, 12> candidateOutput { 0.17146847f, 1.1091471f, -0.50558865f, 0.18306026f, -1.0270214f, 0.24129432f,
                                                  0.57784826f, 1.6371844f, -0.48234683f, -0.12355294f, 0.91418254f, 1.426754f };
    EXPECT_EQ (candidateNetworkWeights.first.weights[0], candidateFirst);
    EXPECT_EQ (candidateNetworkWeights.first.bias[0], -2.4976332f);
    EXPECT_EQ (candidateNetworkWeights.output.weights, candidateOutput);
    EXPECT_EQ (candidateNetworkWeights.output.bias, 0.16224454f);

    const std::array<float, 22> contextFirst { -0.88199383f, 4.376719f, -0.41474894f, -0.91476494f, -0.9826435f, 0.6665239f,
                                               -0.5009271f, 1.0626812f, 0.6463845f, -0.30615675f, -0.44201812f, -0.013082163f,
                                               0.81053394f, 1.7724085f, 6.4450645f, -0.2837042f, 2.2150166f, 0.31925336f,
                                               -0.93791586f, -0.7462074f, -1.1716254f, -1.1104023f };
    const std::array<float, 22> contextOutput { 1.2634808f, -0.42040837f, 0.6364392f, 0.27378216f, 0.944513f, 0.6316091f,
                                                -1.2083026f, 0.37967968f, -0.61999553f, 0.9441314f, 0.2929024f, -0.20038518f,
                                                0.0142987035f, 1.3483005f, 0.7243505f, 0.81953377f, 0.067003f, 0.54825395f,
                                                0.79873943f, 1.1851145f, 1.0248468f, -1.3814986f };
    EXPECT_EQ (contextNetworkWeights.first.weights[0], contextFirst);
    EXPECT_EQ (contextNetworkWeights.first.bias[0], -2.4633622f);
    EXPECT_EQ (contextNetworkWeights.output.weights, contextOutput);
    EXPECT_EQ (contextNetworkWeights.output.bias, 0.17514531f);
}

// Expectations from tools/network_reference.py, which reads the generated tables and evaluates
// them in double precision: after retraining, run it and paste its output here.
TEST (DecisionNetworks, TrainedNetworksMatchReference)
{
    struct CandidateCase { std::array<float, 12> x; double expected; };
    const CandidateCase candidates[] = {
        { { 0.0f, -0.4f, -1.2f, -0.8f, 0.6f, -0.9f, 0.4f, -1.1f, 0.2f, -0.3f, 0.7f, 0.0f }, 1.085436631 },
        { { 0.35f, 0.1f, -1.2f, 0.6f, 0.4f, 0.2f, -0.2f, -0.6f, -0.9f, -1.4f, 0.2f, 3.0f }, -0.026113328 },
        { { 0.05f, 0.02f, -9.0f, -9.0f, -9.0f, -9.0f, -9.0f, -9.0f, -9.0f, -9.0f, 0.0f, 1.0f }, -0.022866407 },
    };
    for (const auto& c : candidates)
        EXPECT_NEAR (candidateNetworkWeights.evaluate (c.x.data()), c.expected, 1e-5);

    struct ContextCase { std::array<float, 22> x; double expected; };
    const ContextCase contexts[] = {
        { { 0.0f, -0.4f, -1.2f, -0.8f, 0.6f, -0.9f, 0.4f, -1.1f, 0.2f, -0.3f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 1.052765145 },
        { { 0.0f, -0.4f, -1.2f, -0.8f, 0.6f, -0.9f, 0.4f, -1.1f, 0.2f, -0.3f, 0.7f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f }, 0.948363326 },
        { { 0.35f, 0.1f, -1.2f, 0.6f, 0.4f, 0.2f, -0.2f, -0.6f, -0.9f, -1.4f, 0.2f, 3.0f, 0.02f, 0.0f, 0.03f, 0.05f, 0.5f, 0.0f, 1.0f, 1.0f, 0.1f, 0.2f }, 0.100177833 },
    };
    for (const auto& c : contexts)
        EXPECT_NEAR (contextNetworkWeights.evaluate (c.x.data()), c.expected, 1e-5);
}

TEST (DecisionNetworks, ContextNetworkPrefersACandidateThatAgreesWithItsNeighbours)
{
    // The same candidate, once agreeing with the first-pass lags all around it and once an
    // octave away from all of them. The candidate's own features carry most of the decision
    // (right and octave-off candidates score about 1 and 0), so the agreement inputs alone move
    // the score by less, but they must move it the right way and clearly.
    std::array<float, 22> agreeing {};
    const float features[] = { 0.0f, -0.4f, -1.2f, -0.8f, 0.6f, -0.9f, 0.4f, -1.1f, 0.2f, -0.3f, 0.7f, 0.0f };
    std::copy (std::begin (features), std::end (features), agreeing.begin());
    auto octaveOff = agreeing;
    for (size_t i = 12; i < 22; ++i)
        octaveOff[i] = 1.0f;
    EXPECT_GT (contextNetworkWeights.evaluate (agreeing.data()), contextNetworkWeights.evaluate (octaveOff.data()) + 0.05f);
}

} // namespace
} // namespace harlune
