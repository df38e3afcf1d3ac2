#!/usr/bin/python3
"""Trains the pitch tracker's candidate network (12-12-12-1) and context network (22-22-22-1)
on the synthetic corpus of make_corpus.py and writes their tables,
src/analysis/CandidateNetworkWeights.h and src/analysis/ContextNetworkWeights.h.

The one command that rebuilds both tables from nothing (from the repository's top folder, with
the release build configured):

    /usr/bin/python3 tools/training/train_networks.py

It runs, in this order:
  1. make_corpus.py into build/training/corpus (unless that corpus exists): 600 general items and
     150 high ones (a soprano's top notes with a wide vibrato, which the high range of lags,
     down to 1160 Hz at 44100 Hz, must choose right);
  2. builds bench/tools/harlune-features and runs it on every item of the corpus's train part:
     the real analysis job, which reports the networks' exact inputs from inside its decision
     stage;
  3. trains the candidate network and writes its table;
  4. rebuilds harlune-features and extracts again, so that the context network's agreement
     inputs come from the first-pass lags of the trained candidate network, as in the job;
  5. trains the context network and writes its table.
Then build again and score with evaluate.py on the held-out part.

Targets. A candidate is right when its lag lies within 50 cents of the true period at the
frame's centre. Both networks are trained on the truly voiced frames with two terms: a
soft-max over the frame's candidates (the right candidates should win the frame: the first
pass takes the highest output) and a squared error towards 1 for right and 0 for wrong
candidates, so that the best candidate scores well above the smallest positive float and the
scores stay comparable across frames, as the track linking ranks tracks by their mean score.

Given weights. The first unit of each network's first layer and each network's output unit
are given; they are kept exactly and frozen, and the other units are trained around them.

Reproducible: fixed seeds, single-threaded BLAS, full-batch L-BFGS, no randomness elsewhere;
the same corpus and seed give the same tables. CPU only; a few minutes.
"""

import os

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("MKL_NUM_THREADS", "1")

import argparse
import concurrent.futures
import csv
import subprocess
import sys

import numpy as np
from scipy import optimize

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The given units (the first unit of the first layer, and the output unit over the second
# layer), as the tables must keep them.
CANDIDATE_FIRST_UNIT = (
    [-5.1624246, 14.046961, -0.13278742, -0.27061796, -5.063098, 0.54192418, 0.30989009,
     -0.54502201, 0.33031222, 1.2730702, -1.0307382, 1.2737378], -2.4976332)
CANDIDATE_OUTPUT = (
    [0.17146847, 1.1091471, -0.50558865, 0.18306026, -1.0270214, 0.24129432, 0.57784826,
     1.6371844, -0.48234683, -0.12355294, 0.91418254, 1.426754], 0.16224454)
CONTEXT_FIRST_UNIT = (
    [-0.88199383, 4.376719, -0.41474894, -0.91476494, -0.9826435, 0.6665239, -0.5009271,
     1.0626812, 0.6463845, -0.30615675, -0.44201812, -0.013082163, 0.81053394, 1.7724085,
     6.4450645, -0.2837042, 2.2150166, 0.31925336, -0.93791586, -0.7462074, -1.1716254,
     -1.1104023], -2.4633622)
CONTEXT_OUTPUT = (
    [1.2634808, -0.42040837, 0.6364392, 0.27378216, 0.944513, 0.6316091, -1.2083026,
     0.37967968, -0.61999553, 0.9441314, 0.2929024, -0.20038518, 0.0142987035, 1.3483005,
     0.7243505, 0.81953377, 0.067003, 0.54825395, 0.79873943, 1.1851145, 1.0248468,
     -1.3814986], 0.17514531)

MAGIC = 0x464C5248
FRAME_VALUES = 6
RIGHT_WITHIN_CENTS = 50.0


# --- features --------------------------------------------------------------------------------

def read_features(path):
    """One file of harlune-features: (analysis rate, frame table, candidate rows)."""
    raw = np.fromfile(path, dtype="<i4")
    magic, version, frames, rows, rate, _, _, row_values = raw[:8]
    if magic != MAGIC or version != 1:
        raise ValueError("%s is not a feature file of version 1" % path)
    values = raw[8:].view("<f4")
    frame_table = values[:frames * FRAME_VALUES].reshape(frames, FRAME_VALUES)
    row_table = values[frames * FRAME_VALUES:frames * FRAME_VALUES + rows * row_values].reshape(rows, row_values)
    return float(rate), frame_table, row_table


def extract(tool, corpus, part, out_dir, jobs):
    os.makedirs(out_dir, exist_ok=True)
    part_dir = os.path.join(corpus, part)
    items = sorted(name[:-4] for name in os.listdir(part_dir) if name.endswith(".wav"))

    def run(item):
        subprocess.run([tool, os.path.join(part_dir, item + ".wav"), os.path.join(out_dir, item + ".features")],
                       check=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        list(pool.map(run, items))
    return items


def load_examples(corpus, part, feature_dir, items, columns, frame_step):
    """Candidate rows of the truly voiced frames: inputs, right flags and frame groups. Only
    every frame_step-th frame is taken (neighbouring frames, 5.3 to 5.8 ms apart, are nearly
    the same example), starting from a frame that changes from item to item."""
    inputs, right, groups = [], [], []
    group = 0
    for index, item in enumerate(items):
        rate, _, rows = read_features(os.path.join(feature_dir, item + ".features"))
        with open(os.path.join(corpus, part, item + ".frames.csv"), newline="") as truth_file:
            truth = np.array([float(row["f0"]) for row in csv.DictReader(truth_file)])
        frame = rows[:, 0].astype(np.int64)
        inside = frame < truth.shape[0]
        rows, frame = rows[inside], frame[inside]
        f0 = truth[frame]
        keep = (f0 > 0) & (frame % frame_step == index % frame_step)
        rows, frame, f0 = rows[keep], frame[keep], f0[keep]
        if rows.shape[0] == 0:
            continue
        true_lag = rate / f0
        cents = 1200.0 * np.abs(np.log2(rows[:, 2] / true_lag))
        ids = group + np.cumsum(np.diff(frame, prepend=-1) != 0) - 1
        group = ids[-1] + 1
        inputs.append(rows[:, 3:3 + columns].astype(np.float64))
        right.append(cents <= RIGHT_WITHIN_CENTS)
        groups.append(ids)
    return np.concatenate(inputs), np.concatenate(right), np.concatenate(groups)


# --- the network and its training ------------------------------------------------------------

def logistic(z):
    return 0.5 * (np.tanh(0.5 * z) + 1.0)


class FrozenFirstUnitNetwork:
    """Two logistic layers of `units` units and a linear output. The first unit of the first
    layer and the output unit are given and stay fixed; the other first-layer units see the
    inputs standardised (folded into their weights at the end)."""

    def __init__(self, inputs, units, first_unit, output, mean, scale, seed):
        self.n_in, self.units = inputs, units
        self.given_w = np.array(first_unit[0], dtype=np.float64)
        self.given_b = float(first_unit[1])
        self.out_w = np.array(output[0], dtype=np.float64)
        self.out_b = float(output[1])
        self.mean, self.scale = mean, scale
        rng = np.random.default_rng(seed)
        free_first = rng.normal(0.0, 1.0 / np.sqrt(inputs), size=(units - 1, inputs))
        second = rng.normal(0.0, 1.0 / np.sqrt(units), size=(units, units))
        self.params = np.concatenate([free_first.ravel(), np.zeros(units - 1), second.ravel(), np.zeros(units)])

    def unpack(self, params):
        u, n = self.units, self.n_in
        at = 0
        w1 = params[at:at + (u - 1) * n].reshape(u - 1, n); at += (u - 1) * n
        b1 = params[at:at + u - 1]; at += u - 1
        w2 = params[at:at + u * u].reshape(u, u); at += u * u
        b2 = params[at:at + u]
        return w1, b1, w2, b2

    def forward(self, params, x, xs):
        w1, b1, w2, b2 = self.unpack(params)
        h1 = np.empty((x.shape[0], self.units))
        h1[:, 0] = logistic(x @ self.given_w + self.given_b)
        h1[:, 1:] = logistic(xs @ w1.T + b1)
        h2 = logistic(h1 @ w2.T + b2)
        return h1, h2, h2 @ self.out_w + self.out_b

    def loss(self, params, x, xs, right, groups, starts, sharpness, mse_weight, decay):
        w1, b1, w2, b2 = self.unpack(params)
        h1, h2, y = self.forward(params, x, xs)

        # Soft-max over each frame's candidates, on the frames that have a right candidate.
        s = sharpness * y
        peak = np.maximum.reduceat(s, starts)[groups]
        e = np.exp(s - peak)
        total = np.add.reduceat(e, starts)
        right_mass = np.add.reduceat(e * right, starts)
        has_right = right_mass > 0
        ranked = has_right.sum()
        rank_loss = -np.sum(np.log(right_mass[has_right]) - np.log(total[has_right])) / ranked
        g_rank = np.where(has_right[groups],
                          sharpness * (e / total[groups] - right * e / np.where(has_right, right_mass, 1.0)[groups]),
                          0.0) / ranked

        target = right.astype(np.float64)
        mse = mse_weight * np.mean((y - target) ** 2)
        g_mse = mse_weight * 2.0 * (y - target) / y.shape[0]

        dy = g_rank + g_mse
        d_h2 = np.outer(dy, self.out_w)
        d_z2 = d_h2 * h2 * (1.0 - h2)
        g_w2 = d_z2.T @ h1
        g_b2 = d_z2.sum(axis=0)
        d_h1 = d_z2 @ w2
        d_z1 = d_h1[:, 1:] * h1[:, 1:] * (1.0 - h1[:, 1:])
        g_w1 = d_z1.T @ xs
        g_b1 = d_z1.sum(axis=0)

        value = rank_loss + mse + decay * (np.sum(w1 ** 2) + np.sum(w2 ** 2))
        gradient = np.concatenate([(g_w1 + 2 * decay * w1).ravel(), g_b1, (g_w2 + 2 * decay * w2).ravel(), g_b2])
        return value, gradient

    def train(self, x, right, groups, iterations, sharpness=8.0, mse_weight=1.0, decay=1e-5):
        xs = (x - self.mean) / self.scale
        starts = np.flatnonzero(np.diff(groups, prepend=-1))
        result = optimize.minimize(self.loss, self.params, args=(x, xs, right, groups, starts, sharpness, mse_weight, decay),
                                   jac=True, method="L-BFGS-B", options=dict(maxiter=iterations, maxcor=20))
        self.params = result.x
        return result

    def tables(self):
        """The network in raw-input form: first-layer weights and biases, second layer, output."""
        w1, b1, w2, b2 = self.unpack(self.params)
        raw_w1 = w1 / self.scale
        raw_b1 = b1 - raw_w1 @ self.mean
        first_w = np.vstack([self.given_w, raw_w1])
        first_b = np.concatenate([[self.given_b], raw_b1])
        return first_w, first_b, w2, b2, self.out_w, self.out_b

    def frame_accuracy(self, x, right, groups):
        """Share of frames with a right candidate whose highest output is a right one."""
        _, _, y = self.forward(self.params, x, (x - self.mean) / self.scale)
        starts = np.flatnonzero(np.diff(groups, prepend=-1))
        best = np.maximum.reduceat(y, starts)
        is_best = y == best[groups]
        best_right = np.add.reduceat(is_best & right, starts) > 0
        has_right = np.add.reduceat(right.astype(np.int64), starts) > 0
        return best_right[has_right].mean(), has_right.mean()


def float_text(v):
    text = "%.9g" % np.float32(v)
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def write_table(path, type_name, alias, inputs, units, given_note, what, tables, report, seed, items, high):
    first_w, first_b, second_w, second_b, out_w, out_b = tables

    def row(values):
        return "{ " + ", ".join(float_text(v) for v in values) + " }"

    def rows(matrix, indent):
        return (",\n" + indent).join(row(r) for r in matrix)

    weights = units * (inputs + 1) + units * (units + 1) + units + 1
    text = """#pragma once

// Weights of the {what}: {inputs} inputs, two layers of {units} logistic units, linear output:
// {weights} values.
//
// Generated by tools/training/train_networks.py; do not edit by hand. It was trained on the
// synthetic voice corpus of tools/training/make_corpus.py ({items} training items at 44100,
// 48000 and 96000 Hz, {high} of them high voices; training seed {seed}), with the inputs
// taken from inside the analysis job by bench/tools/harlune-features. Targets: 1 for a
// candidate within 50 cents of the true period, 0 for the others, with a soft-max over each
// voiced frame's candidates.
// {given_note}
// Training: {report}.
// Rebuild (from the repository's top folder, release build configured):
//     /usr/bin/python3 tools/training/train_networks.py

#include "analysis/NetworkLayer.h"

namespace harlune
{{

using {alias} = TwoLayerNetwork<{inputs}, {units}>;

inline constexpr {alias} {name} {{
    {{ // first layer: one row of {inputs} weights per unit, then the biases
      {{ {{ {first_w} }} }},
      {{ {first_b} }} }},
    {{ // second layer: one row of {units} weights per unit, then the biases
      {{ {{ {second_w} }} }},
      {{ {second_b} }} }},
    {{ // output unit
      {out_w},
      {out_b} }}
}};

static_assert ({alias}::weightCount == {weights});

}} // namespace harlune
""".format(what=what, inputs=inputs, units=units, weights=weights, given_note=given_note, report=report,
           seed=seed, items=items, high=high, alias=alias, name=type_name,
           first_w=rows(first_w, "        "), first_b=", ".join(float_text(v) for v in first_b),
           second_w=rows(second_w, "        "), second_b=", ".join(float_text(v) for v in second_b),
           out_w=row(out_w), out_b=float_text(out_b))
    with open(path, "w") as out:
        out.write(text)


def train_one(name, x, right, groups, inputs, units, first_unit, output, seed, iterations):
    mean = x.mean(axis=0)
    scale = x.std(axis=0)
    scale[scale < 1e-6] = 1.0
    network = FrozenFirstUnitNetwork(inputs, units, first_unit, output, mean, scale, seed)
    before, coverage = network.frame_accuracy(x, right, groups)
    result = network.train(x, right, groups, iterations)
    after, _ = network.frame_accuracy(x, right, groups)
    report = ("%d candidates of %d voiced frames, %.1f %% of them with a right candidate; the\n// best candidate is right on %.2f %% of those (%.2f %% with the random starting weights);\n// %d L-BFGS iterations, final loss %.5f"
              % (x.shape[0], groups[-1] + 1, 100 * coverage, 100 * after, 100 * before, result.nit, result.fun))
    print("%s network: %s" % (name, report.replace("\n// ", " ")), flush=True)
    return network, report


def build_tool(build_dir):
    subprocess.run(["cmake", "--build", build_dir, "-j3", "--target", "harlune-features"], check=True)
    return os.path.join(build_dir, "bench", "harlune-features")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", default=os.path.join(ROOT, "build", "training", "corpus"))
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "training"))
    parser.add_argument("--corpus-items", type=int, default=600)
    parser.add_argument("--corpus-high-items", type=int, default=150)
    parser.add_argument("--seed", type=int, default=20261221)
    parser.add_argument("--iterations", type=int, default=150)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--frame-step", type=int, default=4)
    arguments = parser.parse_args()

    if not os.path.exists(os.path.join(arguments.corpus, "manifest.csv")):
        subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), arguments.corpus,
                        "--items", str(arguments.corpus_items), "--high-items", str(arguments.corpus_high_items)],
                       check=True)

    tool = build_tool(arguments.build_dir)
    first_dir = os.path.join(arguments.work, "features-candidate")
    items = extract(tool, arguments.corpus, "train", first_dir, arguments.jobs)
    with open(os.path.join(arguments.corpus, "manifest.csv"), newline="") as manifest_file:
        high_kinds = {row["item"] for row in csv.DictReader(manifest_file) if row["kind"].startswith("high ")}
    high = sum(1 for item in items if item in high_kinds)

    x, right, groups = load_examples(arguments.corpus, "train", first_dir, items, 12, arguments.frame_step)
    candidate, report = train_one("candidate", x, right, groups, 12, 12, CANDIDATE_FIRST_UNIT, CANDIDATE_OUTPUT,
                                  arguments.seed, arguments.iterations)
    write_table(os.path.join(ROOT, "src", "analysis", "CandidateNetworkWeights.h"), "candidateNetworkWeights",
                "CandidateNetwork", 12, 12,
                "The first unit of the first\n// layer (12 weights and its bias) and the output unit (12 weights and its bias) keep their\n// original hand-set values: they were frozen while the other 299 values were trained.",
                "lag-candidate network", candidate.tables(), report, arguments.seed, len(items), high)
    del x, right, groups

    tool = build_tool(arguments.build_dir)
    second_dir = os.path.join(arguments.work, "features-context")
    extract(tool, arguments.corpus, "train", second_dir, arguments.jobs)
    x, right, groups = load_examples(arguments.corpus, "train", second_dir, items, 22, arguments.frame_step)
    context, report = train_one("context", x, right, groups, 22, 22, CONTEXT_FIRST_UNIT, CONTEXT_OUTPUT,
                                arguments.seed + 1, arguments.iterations)
    write_table(os.path.join(ROOT, "src", "analysis", "ContextNetworkWeights.h"), "contextNetworkWeights",
                "ContextNetwork", 22, 22,
                "The inputs are the 12 candidate features, then for 20, 40,\n// 80, 150 and 300 frames the disagreement |ratio - 1| with the first-pass lag that far back\n// and that far ahead (first-pass lags from the trained candidate network). The first\n// unit of the first layer (22 weights and its bias) and the output unit (22 weights and its\n// bias) keep their original hand-set values: they were frozen while the other 989 values were\n// trained.",
                "context network", context.tables(), report, arguments.seed + 1, len(items), high)
    build_tool(arguments.build_dir)


if __name__ == "__main__":
    main()
