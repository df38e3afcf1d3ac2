#!/usr/bin/env python3
"""Reference outputs of the analysis networks, computed independently of the C++ code (plain
Python, double precision, logistic written as 1 / (1 + exp(-z))). The voicing and boundary
weights are written out here; the trained candidate and context tables are read from their
header files (src/analysis/CandidateNetworkWeights.h, ContextNetworkWeights.h), so after a new
training run this script prints the new expectations. The printed values are the expectations
of tests/analysis/DecisionNetworksTest.cpp."""

import math
import os
import re
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

VOICING_HIDDEN = [
    # w0..w4, bias
    (-38.805088, -0.76817811, -1.9996512, -3.6977637, -0.18032792, 2.9365633),
    (-36.375668, 4.5568023, 2.2443211, 6.2598014, -0.0082387067, -1.6675375),
    (-1.0957279, -17.793049, -0.066910066, 2.5789161, 0.071621485, 1.2901126),
    (69.271561, 11.564401, 0.1455508, -3.0552857, 0.0046046777, -0.7209624),
    (6.6442161, 7.7841187, 0.034448937, 3.300894, 0.093393169, -3.7317743),
]
VOICING_OUT = (-0.75849396, -0.42921019, 0.57815301, 0.80608362, -0.47583085, 0.102393)

# Columns: x2 (level change), x1 (spectral change), x3, x4, x5, x6, bias, output weight.
BOUNDARY = [
    (-4.66607761, 28.9124508, 0.958470225, -2.3620007, -0.357878119, 0.42468667, -2.10607886, 2.00176907),
    (-0.857125103, 0.969732165, -1.22711039, -1.7120682, -2.66371751, -1.70972431, -1.03932679, -1.21902049),
    (3.73655605, 17.0147667, 0.814284563, 0.880594194, 0.186062828, -0.116473578, 0.657258093, -0.950135291),
    (10.4415207, 3.16013741, -2.04492092, -8.76163006, -0.0000298533341, 1.67281461, -1.88146651, -0.876706839),
    (34.8473701, 5.10140896, -2.04964089, 1.70874214, 0.374599248, 0.376635015, -1.52299023, 1.30969417),
    (4.96255827, 10.2656431, -0.563814342, -2.36894584, -3.7825551, -2.69326234, -0.202280715, 0.814699352),
]
BOUNDARY_BIAS = 0.378738433


def f32(v):
    """The value as the C++ code holds it: rounded to single precision."""
    return struct.unpack("f", struct.pack("f", v))[0]


def logistic(z):
    return 1.0 / (1.0 + math.exp(-z))


def voicing(x):
    out = f32(VOICING_OUT[5])
    for unit, weight in zip(VOICING_HIDDEN, VOICING_OUT[:5]):
        z = f32(unit[5]) + sum(f32(w) * f32(v) for w, v in zip(unit[:5], x))
        out += f32(weight) * logistic(z)
    return out


def boundary(spectral_change, level_change, pitch_fl, level_fl, level, voiced):
    x = (level_change, spectral_change, pitch_fl, level_fl, level, 1.0 if voiced else -1.0)
    out = f32(BOUNDARY_BIAS)
    for unit in BOUNDARY:
        z = f32(unit[6]) + sum(f32(w) * f32(v) for w, v in zip(unit[:6], x))
        out += f32(unit[7]) * logistic(z)
    return out


VOICING_CASES = [
    (0.3, 0.02, 0.1, 0.05, 30.0),
    (0.05, 0.3, 2.0, 0.6, 3.0),
    (0.0, 0.002, 0.0, 1.0, 1.0),
    (0.9, 0.01, 0.05, 0.02, 80.0),
    (0.01, 0.05, 0.5, 0.3, 12.0),
]

BOUNDARY_CASES = [
    (0.0, 0.0, 0.0, 0.0, 0.2, True),
    (0.05, 0.02, 0.1, 0.3, 0.4, True),
    (-0.02, -0.05, 0.5, 1.2, 0.01, False),
    (0.1, 0.1, 0.0, 0.0, 0.8, False),
    (0.01, -0.01, 2.0, 0.05, 0.05, True),
]

def read_two_layer_table(name, inputs, units):
    """The values of a generated table, in its order: first layer weights (unit by unit) and
    biases, second layer weights and biases, output weights and bias."""
    with open(os.path.join(ROOT, "src", "analysis", name)) as header:
        text = header.read()
    body = text[text.index("inline constexpr"):]
    values = [float(v) for v in re.findall(r"[-+]?\d+\.?\d*(?:[eE][-+]?\d+)?(?=f)", body)]
    expected = units * (inputs + 1) + units * (units + 1) + units + 1
    if len(values) != expected:
        raise ValueError("%s holds %d values, not %d" % (name, len(values), expected))
    at = 0

    def take(count):
        nonlocal at
        chunk = values[at:at + count]
        at += count
        return chunk

    w1 = [take(inputs) for _ in range(units)]
    b1 = take(units)
    w2 = [take(units) for _ in range(units)]
    b2 = take(units)
    w3 = take(units)
    b3 = take(1)[0]
    return w1, b1, w2, b2, w3, b3


def two_layer(table, x):
    w1, b1, w2, b2, w3, b3 = table
    h1 = [logistic(b + sum(w * f32(v) for w, v in zip(row, x))) for row, b in zip(w1, b1)]
    h2 = [logistic(b + sum(w * v for w, v in zip(row, h1))) for row, b in zip(w2, b2)]
    return b3 + sum(w * v for w, v in zip(w3, h2))


# Candidate features: depth below the frame's minimum, depth below the lower lags, eight
# doubled log-spectrum samples, spectral self-correlation, candidate index.
CANDIDATE_CASES = [
    (0.0, -0.4, -1.2, -0.8, 0.6, -0.9, 0.4, -1.1, 0.2, -0.3, 0.7, 0.0),
    (0.35, 0.1, -1.2, 0.6, 0.4, 0.2, -0.2, -0.6, -0.9, -1.4, 0.2, 3.0),
    (0.05, 0.02, -9.0, -9.0, -9.0, -9.0, -9.0, -9.0, -9.0, -9.0, 0.0, 1.0),
]
# Context inputs: the candidate features, then disagreement back and ahead at 20 .. 300 frames.
CONTEXT_CASES = [
    CANDIDATE_CASES[0] + (0.0,) * 10,
    CANDIDATE_CASES[0] + (1.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0.0, 0.5, 0.5, 1.0),
    CANDIDATE_CASES[1] + (0.02, 0.0, 0.03, 0.05, 0.5, 0.0, 1.0, 1.0, 0.1, 0.2),
]


if __name__ == "__main__":
    print("voicing:")
    for case in VOICING_CASES:
        print("  %r -> %.9f" % (case, voicing(case)))
    print("boundary (spectral change, level change, pitch fl., level fl., level, voiced):")
    for case in BOUNDARY_CASES:
        print("  %r -> %.9f" % (case, boundary(*case)))
    # The trained tables' cases, as the test's initialisers.
    def literal(v):
        text = "%g" % v
        return text + ("f" if "." in text or "e" in text else ".0f")

    def initialiser(case, value):
        return "        { { %s }, %.9f }," % (", ".join(literal(v) for v in case), value)

    candidate = read_two_layer_table("CandidateNetworkWeights.h", 12, 12)
    print("candidate:")
    for case in CANDIDATE_CASES:
        print(initialiser(case, two_layer(candidate, case)))
    context = read_two_layer_table("ContextNetworkWeights.h", 22, 22)
    print("context:")
    for case in CONTEXT_CASES:
        print(initialiser(case, two_layer(context, case)))
