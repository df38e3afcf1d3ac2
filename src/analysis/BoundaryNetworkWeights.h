#pragma once

// Weights of the note-boundary network: 6 inputs, one layer of 6 logistic units, linear output.
// 49 values. The columns keep the order in which the network was fitted, so its inputs are
// given in that order too: level change, spectral change, pitch fluctuation, level
// fluctuation, frame level, voiced (+1 / -1).

#include "analysis/NetworkLayer.h"

namespace harlune
{

using BoundaryNetwork = OneLayerNetwork<6, 6>;

inline constexpr BoundaryNetwork boundaryNetworkWeights {
    { // hidden layer: level change, spectral change, pitch fl., level fl., level, voiced
      { { { -4.66607761f, 28.9124508f, 0.958470225f, -2.3620007f, -0.357878119f, 0.42468667f },
          { -0.857125103f, 0.969732165f, -1.22711039f, -1.7120682f, -2.66371751f, -1.70972431f },
          { 3.73655605f, 17.0147667f, 0.814284563f, 0.880594194f, 0.186062828f, -0.116473578f },
          { 10.4415207f, 3.16013741f, -2.04492092f, -8.76163006f, -0.0000298533341f, 1.67281461f },
          { 34.8473701f, 5.10140896f, -2.04964089f, 1.70874214f, 0.374599248f, 0.376635015f },
          { 4.96255827f, 10.2656431f, -0.563814342f, -2.36894584f, -3.7825551f, -2.69326234f } } },
      { { -2.10607886f, -1.03932679f, 0.657258093f, -1.88146651f, -1.52299023f, -0.202280715f } } },
    { // output unit
      { { 2.00176907f, -1.21902049f, -0.950135291f, -0.876706839f, 1.30969417f, 0.814699352f } },
      0.378738433f }
};

} // namespace harlune
