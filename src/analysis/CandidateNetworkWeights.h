#pragma once

// Weights of the lag-candidate network: 12 inputs (the candidate features of the first pass),
// two layers of 12 logistic units, linear output: 325 values.
//
// Provisional table, until the network is trained on labelled recordings. It states a plain
// rule in the network's own shape, so that the decision stage runs unchanged once the trained
// values replace this file:
//   - unit 1 of the first layer is close to 1 when the candidate's normalised difference lies
//     within about 0.1 of the frame's global minimum (feature 0), and close to 0 otherwise;
//   - unit 2 falls slowly with the candidate's index in the frame (feature 11), so that among
//     equally deep minima the shortest lag wins (the period rather than a multiple of it);
//   - the second layer passes both on, the output weighs depth 1.0 and index 0.2, so every
//     output is positive.
// All other weights are 0 (those units sit at 0.5 and carry no weight in the output).

#include "analysis/NetworkLayer.h"

namespace harlune
{

using CandidateNetwork = TwoLayerNetwork<12, 12>;

namespace candidate_network_detail
{
    constexpr CandidateNetwork makeProvisionalTable()
    {
        CandidateNetwork n {};
        n.first.weights[0][0] = -100.0f;   // depth below the global minimum
        n.first.bias[0] = 10.0f;
        n.first.weights[1][11] = -0.1f;    // candidate index
        n.second.weights[0][0] = 12.0f;
        n.second.bias[0] = -6.0f;
        n.second.weights[1][1] = 4.0f;
        n.second.bias[1] = -2.0f;
        n.output.weights[0] = 1.0f;
        n.output.weights[1] = 0.2f;
        return n;
    }
}

inline constexpr CandidateNetwork candidateNetworkWeights = candidate_network_detail::makeProvisionalTable();

static_assert (CandidateNetwork::weightCount == 325);

} // namespace harlune
