#pragma once

// Weights of the voicing network: 5 inputs (peak, crossing rate, high/low band ratio, minimum
// normalised difference, spectral peak ratio), one layer of 5 logistic units, linear output.
// 36 values, fitted on exactly the features that the first pass computes.

#include "analysis/NetworkLayer.h"

namespace harlune
{

using VoicingNetwork = OneLayerNetwork<5, 5>;

inline constexpr VoicingNetwork voicingNetworkWeights {
    { // hidden layer: w0 .. w4
      { { { -38.805088f, -0.76817811f, -1.9996512f, -3.6977637f, -0.18032792f },
          { -36.375668f, 4.5568023f, 2.2443211f, 6.2598014f, -0.0082387067f },
          { -1.0957279f, -17.793049f, -0.066910066f, 2.5789161f, 0.071621485f },
          { 69.271561f, 11.564401f, 0.1455508f, -3.0552857f, 0.0046046777f },
          { 6.6442161f, 7.7841187f, 0.034448937f, 3.300894f, 0.093393169f } } },
      { { 2.9365633f, -1.6675375f, 1.2901126f, -0.7209624f, -3.7317743f } } },
    { // output unit
      { { -0.75849396f, -0.42921019f, 0.57815301f, 0.80608362f, -0.47583085f } },
      0.102393f }
};

} // namespace harlune
