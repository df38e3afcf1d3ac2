#pragma once

// Weights of the context network: 22 inputs (the 12 candidate features, then for 20, 40, 80,
// 150 and 300 frames the candidate's disagreement |ratio - 1| with the first-pass lag that far
// back and that far ahead), two layers of 22 logistic units, linear output: 1035 values.
//
// Provisional table, until the network is trained on labelled recordings. It states the rule
// of the candidate network (depth near the global minimum, a mild preference for the shortest
// lag) and adds agreement with the near context: unit 3 of the first layer is close to 1 when
// the candidate agrees with the first-pass lags 20 and 40 frames back and ahead, and falls
// towards 0 as the summed disagreement grows (an octave away gives a disagreement of 1).
// All other weights are 0.

#include "analysis/NetworkLayer.h"

namespace harlune
{

using ContextNetwork = TwoLayerNetwork<22, 22>;

namespace context_network_detail
{
    constexpr ContextNetwork makeProvisionalTable()
    {
        ContextNetwork n {};
        n.first.weights[0][0] = -100.0f;   // depth below the global minimum
        n.first.bias[0] = 10.0f;
        n.first.weights[1][11] = -0.1f;    // candidate index
        for (int i = 12; i < 16; ++i)      // 20 and 40 frames back and ahead
            n.first.weights[2][(size_t) i] = -25.0f;
        n.first.bias[2] = 5.0f;
        n.second.weights[0][0] = 12.0f;
        n.second.bias[0] = -6.0f;
        n.second.weights[1][1] = 4.0f;
        n.second.bias[1] = -2.0f;
        n.second.weights[2][2] = 8.0f;
        n.second.bias[2] = -4.0f;
        n.output.weights[0] = 1.0f;
        n.output.weights[1] = 0.2f;
        n.output.weights[2] = 0.2f;
        return n;
    }
}

inline constexpr ContextNetwork contextNetworkWeights = context_network_detail::makeProvisionalTable();

static_assert (ContextNetwork::weightCount == 1035);

} // namespace harlune
