#!/usr/bin/python3
"""Scores the pitch tracker on the held-out part of the corpus made by make_corpus.py.

For every item it runs the analysis tool (bench/tools/harlune-analyse, which writes one row per
analysis frame, `time,f0`, and one row per note, `onset,offset,midi`), and harlune-features from
the same folder for the pitch curve of every frame (also where the frame is unvoiced), and
compares the result with the item's truth, frame by frame:

  raw pitch accuracy    voiced truth frames whose pitch is within 50 cents, whatever the voicing
                        decision (the pitch curve runs through unvoiced frames too)
  raw chroma accuracy   the same, with octave errors forgiven
  voiced pitch accuracy voiced truth frames that are also estimated voiced and within 50 cents
  voicing recall        voiced truth frames estimated voiced
  voicing false alarm   unvoiced truth frames estimated voiced
  gross error rate      frames voiced in truth and estimate whose pitch is more than 50 cents off
  octave error rate     frames voiced in truth and estimate whose pitch is an octave off
                        (within 50 cents of +-1200 cents)
  note onset F-measure  notes whose onset lies within 50 ms of a true onset, matched one to one

The frame figures are given twice: over every frame, and over the frames whose true f0 lies in
the range that the tracker's lags can represent (analysis rate / (maxLag - 2) to analysis rate /
minLag: about 55 to 882 Hz at 44100 Hz, 60 to 960 Hz at 48000 and 96000 Hz); a voiced frame
outside it cannot be right whatever the networks choose. Unvoiced frames count in both.

  evaluate.py CORPUS_DIR ANALYSE_TOOL [--part heldout] [--work DIR] [--jobs 4]
"""

import argparse
import concurrent.futures
import csv
import math
import os
import subprocess
import tempfile

import numpy as np


def read_rows(path):
    with open(path, newline="") as source:
        return list(csv.DictReader(source))


def cents(estimate, truth):
    return 1200.0 * math.log2(estimate / truth)


def onset_matches(estimated, truth, tolerance=0.05):
    """Greedy one-to-one matching of onsets in time order."""
    used = [False] * len(truth)
    hits = 0
    for onset in estimated:
        best = None
        for index, true_onset in enumerate(truth):
            if not used[index] and abs(onset - true_onset) <= tolerance:
                if best is None or abs(onset - true_onset) < abs(onset - truth[best]):
                    best = index
        if best is not None:
            used[best] = True
            hits += 1
    return hits


def lag_range_hz(sample_rate):
    """The f0 range that the analysis lags can stand for at this source rate."""
    analysis_rate = sample_rate if sample_rate in (44100, 48000, 88200, 96000) else 48000
    high = analysis_rate > 60000
    min_lag, max_lag = (100, 1600) if high else (50, 800)
    return analysis_rate / (max_lag - 2), analysis_rate / min_lag


def new_counts():
    return dict(voiced=0, unvoiced=0, pitch_ok=0, chroma_ok=0, voiced_pitch_ok=0, recalled=0, false_alarm=0,
                gross=0, octave=0, octave_any=0)


def count_frame(counts, true_f0, estimated_f0, curve_f0):
    """estimated_f0: the analysis tool's f0 (0 where unvoiced); curve_f0: the pitch curve."""
    if true_f0 > 0:
        counts["voiced"] += 1
        difference = cents(curve_f0, true_f0) if curve_f0 > 0 else 1e9
        folded = (difference + 600) % 1200 - 600
        octave = abs(folded) <= 50 and abs(difference) > 600
        counts["pitch_ok"] += abs(difference) <= 50
        counts["chroma_ok"] += abs(folded) <= 50
        counts["octave_any"] += octave
        if estimated_f0 > 0:
            counts["recalled"] += 1
            if abs(cents(estimated_f0, true_f0)) <= 50:
                counts["voiced_pitch_ok"] += 1
            else:
                counts["gross"] += 1
            counts["octave"] += octave
    else:
        counts["unvoiced"] += 1
        if estimated_f0 > 0:
            counts["false_alarm"] += 1


def print_frame_figures(title, counts):
    def share(numerator, denominator):
        return 100.0 * counts[numerator] / max(1, counts[denominator])

    print(title)
    print("  raw pitch accuracy    %.2f %%" % share("pitch_ok", "voiced"))
    print("  raw chroma accuracy   %.2f %%" % share("chroma_ok", "voiced"))
    print("  voiced pitch accuracy %.2f %%" % share("voiced_pitch_ok", "voiced"))
    print("  voicing recall        %.2f %%" % share("recalled", "voiced"))
    print("  voicing false alarm   %.2f %%" % share("false_alarm", "unvoiced"))
    print("  gross error rate      %.2f %%" % share("gross", "recalled"))
    print("  octave error rate     %.2f %%" % share("octave", "recalled"))
    print("  octave errors, any voicing %.2f %% of the voiced truth frames" % share("octave_any", "voiced"))


def read_curve(path):
    """The pitch curve in Hz of every frame, from a harlune-features file."""
    raw = np.fromfile(path, dtype="<i4")
    frames = int(raw[2])
    return raw[8:8 + frames * 6].view("<f4").reshape(frames, 6)[:, 4]


def analyse(tool, features_tool, wav, pitch_csv, notes_csv, features):
    subprocess.run([tool, wav, pitch_csv, notes_csv], check=True)
    subprocess.run([features_tool, wav, features], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corpus_dir")
    parser.add_argument("analyse_tool")
    parser.add_argument("--part", default="heldout")
    parser.add_argument("--work", default=None)
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()

    work = arguments.work or tempfile.mkdtemp(prefix="harlune-evaluate-")
    os.makedirs(work, exist_ok=True)
    every, in_range = new_counts(), new_counts()
    notes = dict(notes_true=0, notes_estimated=0, onset_hits=0)
    rates = {row["item"]: int(row["rate"]) for row in read_rows(os.path.join(arguments.corpus_dir, "manifest.csv"))}

    part_dir = os.path.join(arguments.corpus_dir, arguments.part)
    items = sorted(name[:-4] for name in os.listdir(part_dir) if name.endswith(".wav"))
    outputs = {item: (os.path.join(work, item + ".pitch.csv"), os.path.join(work, item + ".notes.csv"),
                      os.path.join(work, item + ".features")) for item in items}
    features_tool = os.path.join(os.path.dirname(os.path.abspath(arguments.analyse_tool)), "harlune-features")
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        runs = [pool.submit(analyse, arguments.analyse_tool, features_tool, os.path.join(part_dir, item + ".wav"), *outputs[item])
                for item in items]
        for run in runs:
            run.result()

    for item in items:
        base = os.path.join(part_dir, item)
        pitch_csv, notes_csv, features = outputs[item]
        curve = read_curve(features)
        low, high = lag_range_hz(rates[item])
        estimate = read_rows(pitch_csv)
        truth = read_rows(base + ".frames.csv")
        # Frame k of the estimate and of the truth are the same analysis frame.
        for true_row, estimated_row, curve_f0 in zip(truth, estimate, curve):
            true_f0 = float(true_row["f0"])
            estimated_f0 = float(estimated_row["f0"])
            count_frame(every, true_f0, estimated_f0, float(curve_f0))
            if true_f0 <= 0 or low <= true_f0 <= high:
                count_frame(in_range, true_f0, estimated_f0, float(curve_f0))

        true_onsets = [float(row["onset"]) for row in read_rows(base + ".notes.csv")]
        estimated_onsets = [float(row["onset"]) for row in read_rows(notes_csv)]
        notes["notes_true"] += len(true_onsets)
        notes["notes_estimated"] += len(estimated_onsets)
        notes["onset_hits"] += onset_matches(estimated_onsets, true_onsets)

    precision = notes["onset_hits"] / max(1, notes["notes_estimated"])
    recall = notes["onset_hits"] / max(1, notes["notes_true"])
    f_measure = 2 * precision * recall / max(1e-9, precision + recall)

    print("items                   %d (%s), %d voiced frames, %d of them in the lag range, %d unvoiced"
          % (len(items), arguments.part, every["voiced"], in_range["voiced"], every["unvoiced"]))
    print_frame_figures("every frame:", every)
    print_frame_figures("frames in the lag range:", in_range)
    print("note onset F-measure    %.3f (precision %.3f, recall %.3f)" % (f_measure, precision, recall))


if __name__ == "__main__":
    main()
