#!/usr/bin/python3
"""Scores the pitch tracker on the held-out part of the corpus made by make_corpus.py.

For every item it runs the analysis tool (bench/tools/harlune-analyse, which writes one row per
analysis frame, `time,f0`, and one row per note, `onset,offset,midi`) and compares the result
with the item's truth, frame by frame:

  raw pitch accuracy    voiced truth frames whose estimate is voiced and within 50 cents
  raw chroma accuracy   the same, with octave errors forgiven
  voicing recall        voiced truth frames estimated voiced
  voicing false alarm   unvoiced truth frames estimated voiced
  gross error rate      voiced-and-voiced frames more than 50 cents off
  octave error rate     voiced-and-voiced frames off by an octave (within 50 cents of +-1200)
  note onset F-measure  notes whose onset lies within 50 ms of a true onset, matched one to one

  evaluate.py CORPUS_DIR ANALYSE_TOOL [--part heldout] [--work DIR]
"""

import argparse
import csv
import math
import os
import subprocess
import tempfile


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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corpus_dir")
    parser.add_argument("analyse_tool")
    parser.add_argument("--part", default="heldout")
    parser.add_argument("--work", default=None)
    arguments = parser.parse_args()

    work = arguments.work or tempfile.mkdtemp(prefix="harlune-evaluate-")
    counts = dict(voiced=0, unvoiced=0, pitch_ok=0, chroma_ok=0, recalled=0, false_alarm=0,
                  both_voiced=0, gross=0, octave=0, notes_true=0, notes_estimated=0, onset_hits=0)

    part_dir = os.path.join(arguments.corpus_dir, arguments.part)
    items = sorted(name[:-4] for name in os.listdir(part_dir) if name.endswith(".wav"))
    for item in items:
        base = os.path.join(part_dir, item)
        pitch_csv = os.path.join(work, item + ".pitch.csv")
        notes_csv = os.path.join(work, item + ".notes.csv")
        subprocess.run([arguments.analyse_tool, base + ".wav", pitch_csv, notes_csv], check=True)

        estimate = read_rows(pitch_csv)
        truth = read_rows(base + ".frames.csv")
        # Frame k of the estimate and of the truth are the same analysis frame.
        for true_row, estimated_row in zip(truth, estimate):
            true_f0 = float(true_row["f0"])
            estimated_f0 = float(estimated_row["f0"])
            if true_f0 > 0:
                counts["voiced"] += 1
                if estimated_f0 > 0:
                    counts["recalled"] += 1
                    counts["both_voiced"] += 1
                    difference = cents(estimated_f0, true_f0)
                    if abs(difference) <= 50:
                        counts["pitch_ok"] += 1
                    else:
                        counts["gross"] += 1
                    folded = (difference + 600) % 1200 - 600
                    if abs(folded) <= 50:
                        counts["chroma_ok"] += 1
                        if abs(difference) > 600:
                            counts["octave"] += 1
            else:
                counts["unvoiced"] += 1
                if estimated_f0 > 0:
                    counts["false_alarm"] += 1

        true_onsets = [float(row["onset"]) for row in read_rows(base + ".notes.csv")]
        estimated_onsets = [float(row["onset"]) for row in read_rows(notes_csv)]
        counts["notes_true"] += len(true_onsets)
        counts["notes_estimated"] += len(estimated_onsets)
        counts["onset_hits"] += onset_matches(estimated_onsets, true_onsets)

    def share(numerator, denominator):
        return 100.0 * counts[numerator] / max(1, counts[denominator])

    precision = counts["onset_hits"] / max(1, counts["notes_estimated"])
    recall = counts["onset_hits"] / max(1, counts["notes_true"])
    f_measure = 2 * precision * recall / max(1e-9, precision + recall)

    print("items                 %d (%s)" % (len(items), arguments.part))
    print("raw pitch accuracy    %.2f %%" % share("pitch_ok", "voiced"))
    print("raw chroma accuracy   %.2f %%" % share("chroma_ok", "voiced"))
    print("voicing recall        %.2f %%" % share("recalled", "voiced"))
    print("voicing false alarm   %.2f %%" % share("false_alarm", "unvoiced"))
    print("gross error rate      %.2f %%" % share("gross", "both_voiced"))
    print("octave error rate     %.2f %%" % share("octave", "both_voiced"))
    print("note onset F-measure  %.3f (precision %.3f, recall %.3f)" % (f_measure, precision, recall))


if __name__ == "__main__":
    main()
