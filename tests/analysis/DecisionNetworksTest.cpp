// The fixed-weight networks against reference outputs computed independently
// (tools/network_reference.py), and the provisional rule of the candidate and context tables.

#include <gtest/gtest.h>

#include "analysis/BoundaryNetworkWeights.h"
#include "analysis/CandidateNetworkWeights.h"
#include "analysis/ContextNetworkWeights.h"
#include "analysis/VoicingNetworkWeights.h"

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

std::array<float, 12> candidate (float depth, float index)
{
    std::array<float, 12> x {};
    x[0] = depth;
    x[11] = index;
    return x;
}

TEST (DecisionNetworks, ProvisionalCandidateRulePrefersDeepThenShortLags)
{
    const auto& net = candidateNetworkWeights;
    // A deep minimum beats a shallow one whatever their order.
    EXPECT_GT (net.evaluate (candidate (0.0f, 3.0f).data()), net.evaluate (candidate (0.4f, 0.0f).data()));
    // Among minima of (nearly) equal depth the earlier candidate, the shorter lag, wins.
    EXPECT_GT (net.evaluate (candidate (0.02f, 1.0f).data()), net.evaluate (candidate (0.0f, 2.0f).data()));
    // Every output is positive, so a frame with candidates always gets a first-pass lag.
    EXPECT_GT (net.evaluate (candidate (1.0f, 20.0f).data()), 1.1754944e-38f);
}

TEST (DecisionNetworks, ProvisionalContextRuleRewardsAgreement)
{
    std::array<float, 22> agreeing {}, octaveOff {};
    for (int i = 12; i < 22; ++i)
        octaveOff[(size_t) i] = 1.0f;   // first-pass lags an octave away everywhere
    EXPECT_GT (contextNetworkWeights.evaluate (agreeing.data()), contextNetworkWeights.evaluate (octaveOff.data()) + 0.1f);
}

} // namespace
} // namespace harlune
