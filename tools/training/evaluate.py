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

A voicing breakdown follows: the share of voiced truth frames (in the lag range) estimated
unvoiced and of unvoiced truth frames estimated voiced, by item kind, by rate and by what the
item was given (breath noise by its voice-to-noise ratio, none; breath bursts between notes or
none), each split by the frame's
distance to the nearest truth voicing edge. Then the frames voiced in truth and estimate whose
pitch is wrong, by the same groups and by the true f0's band, the lag range and the distance to
a voicing edge, each with the kinds of error (octave, twelfth, fifth, fourth, near miss, other).

The frame figures are given twice: over every frame, and over the frames whose true f0 lies in
the range that the tracker's lags can represent (analysis rate / (maxLag - 2) to analysis rate /
minLag: about 55 to 1160 Hz at 44100 Hz, 60 to 1263 Hz at 48000 and 96000 Hz); a voiced frame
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


def analysis_rate_for(sample_rate):
    """The job's analysis rate for a source rate."""
    r = int(sample_rate)
    if r in (44100, 48000, 88200, 96000):
        return r
    if r < 44100:
        return 44100
    if r == 176400:
        return 88200
    return 48000 if r <= 96000 else 96000


def lag_range_hz(sample_rate):
    """The f0 range that the analysis lags can stand for at this source rate."""
    analysis_rate = analysis_rate_for(sample_rate)
    high = analysis_rate > 60000
    min_lag, max_lag = (76, 1600) if high else (38, 800)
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


EDGE_BANDS = ((0, 2), (3, 8), (9, 20), (21, None))


def edge_distances(true_voiced):
    """Per frame, the distance in frames to the nearest change of the truth voicing (a frame
    next to a change is 0 away); a very large number when the voicing never changes."""
    n = len(true_voiced)
    changes = np.nonzero(true_voiced[1:] != true_voiced[:-1])[0]
    if n == 0 or len(changes) == 0:
        return np.full(n, 1 << 30)
    frames = np.arange(n)
    # change c lies between frames c and c + 1
    after = np.searchsorted(changes, frames)                 # first change at or after frame
    nearest = np.full(n, 1 << 30)
    has_after = after < len(changes)
    nearest[has_after] = changes[after[has_after]] - frames[has_after]
    has_before = after > 0
    before = frames[has_before] - changes[after[has_before] - 1] - 1
    nearest[has_before] = np.minimum(nearest[has_before], before)
    return nearest


def condition_of(row):
    snr = row.get("breath_snr_db", "")
    if snr == "":
        return "no breath noise" if "breath_snr_db" in row else "conditions not recorded"
    snr = float(snr)
    return "breath noise >= 15 dB" if snr >= 15 else ("breath noise 5-15 dB" if snr >= 5 else "breath noise < 5 dB")


def add_voicing(table, groups, true_voiced, estimated_voiced, in_range, distance):
    for group in groups:
        cells = table.setdefault(group, [[0, 0, 0, 0] for _ in EDGE_BANDS])
        for band, (low, high) in enumerate(EDGE_BANDS):
            near = (distance >= low) & (distance <= (high if high is not None else 1 << 30))
            voiced = near & true_voiced & in_range
            unvoiced = near & ~true_voiced
            cells[band][0] += int(voiced.sum())
            cells[band][1] += int((voiced & ~estimated_voiced).sum())
            cells[band][2] += int(unvoiced.sum())
            cells[band][3] += int((unvoiced & estimated_voiced).sum())


def print_voicing(table):
    bands = ["%d-%s" % (low, high if high is not None else "") for low, high in EDGE_BANDS]
    print("voicing by group: missed voiced % | false alarm % (frames), by distance to a truth voicing edge")
    print("  %-24s %s | %s" % ("", " ".join("%15s" % b for b in bands), " ".join("%15s" % b for b in bands)))
    for group, cells in table.items():
        misses = " ".join("%6.2f (%6d)" % (100.0 * c[1] / max(1, c[0]), c[0]) for c in cells)
        alarms = " ".join("%6.2f (%6d)" % (100.0 * c[3] / max(1, c[2]), c[2]) for c in cells)
        print("  %-24s %s | %s" % (group, misses, alarms))


# Kinds of wrong pitch in frames voiced in truth and estimate, by the interval (cents) from the
# true f0 to the estimate, each within 50 cents.
WRONG_PITCH_KINDS = (("octave below", -1200), ("octave above", 1200), ("two octaves below", -2400),
                     ("two octaves above", 2400), ("twelfth below", -1902), ("twelfth above", 1902),
                     ("fifth below", -702), ("fifth above", 702), ("fourth below", -498), ("fourth above", 498))
F0_BANDS = ((0, 100), (100, 200), (200, 400), (400, 700), (700, 880), (880, None))


def wrong_pitch_kind(difference):
    for name, interval in WRONG_PITCH_KINDS:
        if abs(difference - interval) <= 50:
            return name
    return "near miss (50-150 cents)" if abs(difference) <= 150 else "other"


def add_wrong_pitch(table, groups, true_f0s, estimated_f0s, in_range, distance):
    """Frames voiced in truth and estimate, and those of them whose pitch is more than 50 cents
    off, per group (item groups, then the true f0's band and range and the distance to a truth
    voicing edge); the wrong ones also by kind."""
    both = (true_f0s > 0) & (estimated_f0s > 0)
    differences = np.zeros(len(true_f0s))
    differences[both] = 1200.0 * np.log2(estimated_f0s[both] / true_f0s[both])
    wrong = both & (np.abs(differences) > 50)
    for frame in np.flatnonzero(both):
        f0 = true_f0s[frame]
        band = next("%d-%s Hz" % (low, high if high is not None else "") for low, high in F0_BANDS
                    if f0 >= low and (high is None or f0 < high))
        edge = next("edge %d-%s" % (low, high if high is not None else "") for low, high in EDGE_BANDS
                    if distance[frame] >= low and (high is None or distance[frame] <= high))
        frame_groups = list(groups) + ["f0 " + band, "in lag range" if in_range[frame] else "outside lag range", edge]
        kind = wrong_pitch_kind(differences[frame]) if wrong[frame] else None
        for group in frame_groups:
            cell = table.setdefault(group, dict(frames=0, wrong=0, kinds={}))
            cell["frames"] += 1
            if kind is not None:
                cell["wrong"] += 1
                cell["kinds"][kind] = cell["kinds"].get(kind, 0) + 1


def print_wrong_pitch(table):
    print("wrong pitch in frames voiced in truth and estimate: %% wrong (frames), then the wrong frames by kind")
    for group, cell in table.items():
        kinds = ", ".join("%s %d" % entry for entry in sorted(cell["kinds"].items(), key=lambda entry: -entry[1]))
        print("  %-24s %6.2f (%6d)  %s" % (group, 100.0 * cell["wrong"] / max(1, cell["frames"]), cell["frames"], kinds))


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
    manifest = {row["item"]: row for row in read_rows(os.path.join(arguments.corpus_dir, "manifest.csv"))}
    rates = {item: int(row["rate"]) for item, row in manifest.items()}
    voicing = {}
    wrong_pitch = {}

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

        frames = min(len(truth), len(estimate))
        true_f0s = np.array([float(row["f0"]) for row in truth[:frames]])
        estimated_voiced = np.array([float(row["f0"]) > 0 for row in estimate[:frames]], dtype=bool)
        row = manifest[item]
        bursts = row.get("bursts")
        groups = ["all", "kind " + row["kind"], "rate %d" % rates[item], condition_of(row)]
        if bursts is not None:
            groups.append("breath bursts" if "b" in bursts else "no breath bursts")
        add_voicing(voicing, groups,
                    true_f0s > 0, estimated_voiced, (true_f0s >= low) & (true_f0s <= high), edge_distances(true_f0s > 0))
        add_wrong_pitch(wrong_pitch, groups, true_f0s, np.array([float(row["f0"]) for row in estimate[:frames]]),
                        (true_f0s >= low) & (true_f0s <= high), edge_distances(true_f0s > 0))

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
    print_voicing(dict(sorted(voicing.items(), key=lambda entry: (entry[0] != "all", entry[0]))))
    print_wrong_pitch(dict(sorted(wrong_pitch.items(), key=lambda entry: (entry[0] != "all", entry[0]))))


if __name__ == "__main__":
    main()
