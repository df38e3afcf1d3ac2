#!/usr/bin/python3
"""Checks the voicing network's five inputs as the analysis computes them against a separate
computation written here from the first pass's definitions, and checks where analysis frames
lie in time, so that a fault in the features or a frame offset between the analysis and the
corpus truth shows up before it is blamed on the networks.

  1. Frame timing: a click at a known sample, at 44100, 48000 and 96000 Hz, must raise the
     peak of exactly the frames whose central 2 x hop samples hold it (frame k covers the N
     samples from k x hop - N/2 - hop/2, so its centre, the truth's frame time, is
     k x hop - hop/2).
  2. Features: for a few corpus items per rate, the peak, crossing rate, high/low band ratio,
     minimum normalised difference and spectral peak ratio of every 25th frame, computed here
     from the audio (raw frame, zero-phase 600 Hz low-passed frame with centre clipping,
     difference function by transform, windowed magnitude spectrum), must equal the values
     that bench/tools/harlune-features reports from inside the analysis.

  check_voicing_features.py CORPUS_DIR FEATURES_TOOL [--items-per-rate 2]

Exits with status 1 when a check fails.
"""

import argparse
import csv
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

NAMES = ("peak", "crossingRate", "bandRatio", "minNormalisedDifference", "spectralPeakRatio")


def sizes(rate):
    high = rate > 60000
    return dict(high=high, n=8192 if high else 4096, hop=512 if high else 256, max_lag=1600 if high else 800,
                dft=10240 if high else 5120, scale=0.5 if high else 1.0)


def read_wav(path):
    with wave.open(path) as source:
        rate = source.getframerate()
        data = np.frombuffer(source.readframes(source.getnframes()), "<i2").astype(np.float64) / 32768.0
    return data, rate


def write_wav(path, audio, rate):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(np.clip(audio * 32768.0, -32768, 32767).astype("<i2").tobytes())


def low_pass_kernel(taps, cutoff):
    span = taps - 1
    i = np.arange(taps)
    hamming = 0.54 - 0.46 * np.cos(i * 2 * np.pi / span)
    x = (i - span / 2) * cutoff
    sinc = np.where(x != 0, np.sin(np.pi * x) / np.where(x != 0, np.pi * x, 1), 1.0)
    kernel = sinc * cutoff * hamming
    return kernel / kernel.sum()


def reference_features(audio, rate, frames):
    s = sizes(rate)
    n, hop, max_lag = s["n"], s["hop"], s["max_lag"]
    hann = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / n)
    padded_kernel = np.zeros(n)
    padded_kernel[:160] = low_pass_kernel(160, 1200.0 / rate)
    response = np.abs(np.fft.fft(padded_kernel)) ** 2

    def window(position):
        """The n samples from position - n/2 - hop/2, zeros outside the audio."""
        start = position - n // 2 - hop // 2
        out = np.zeros(n)
        a, b = max(start, 0), min(start + n, len(audio))
        if b > a:
            out[a - start:b - start] = audio[a:b]
        return out

    # The low-passed signal: Hann-windowed frames every hop, filtered by the squared kernel
    # response (zero phase), overlap-added; index i + n here is analysis sample i.
    last = max(frames)
    filtered = np.zeros((last + n // hop + 2) * hop + 2 * n)
    for position in range(0, (last + n // hop + 1) * hop, hop):
        part = np.real(np.fft.ifft(np.fft.fft(window(position) * hann) * response)) / (n / hop * 0.5)
        start = position - n // 2 - hop // 2 + n
        filtered[start:start + n] += part

    result = {}
    for k in frames:
        x = window(k * hop)
        f = filtered[k * hop - n // 2 - hop // 2 + n:][:n]
        centre = x[n // 2 - hop:n // 2 + hop]
        peak = np.abs(centre).max()
        above = centre > centre.mean()
        crossing_rate = (1 + np.sum(above[1:] != above[:-1])) / 512.0

        t = 0.2 * min(np.abs(f[:n // 2]).max(), np.abs(f[n // 2:]).max())
        y = np.where(f > t, f - t, f)
        y = np.where(np.abs(y) < t, 0.0, y)
        y = np.where(y < -t, y + t, y)
        energy = np.concatenate([[0.0], np.cumsum(y * y)])
        autocorrelation = np.real(np.fft.ifft(np.abs(np.fft.fft(y, s["dft"])) ** 2))
        tau = np.arange(max_lag)
        d = energy[n - 1 - tau] + energy[n] - energy[tau] - 2 * autocorrelation[:max_lag]
        d = d + 2 * abs(d[0])
        with np.errstate(all="ignore"):
            normalised = np.concatenate([[1.0], tau[1:] * d[1:] / np.cumsum(d[1:])])
        g = 1.0 if np.all(np.isnan(normalised[1:])) else np.nanmin(normalised)

        magnitudes = np.abs(np.fft.fft(x * hann)) * s["scale"]
        high_end = n // 4 if s["high"] else n // 2
        band_ratio = magnitudes[400:high_end].sum() / (magnitudes[:400].sum() + 1e-6)
        m = magnitudes[2:1600] + 0.1
        result[k] = (peak, crossing_rate, band_ratio, g, m.max() / (m.sum() / 1600.0))
    return result


def run_tool(tool, wav, work):
    base = os.path.join(work, os.path.basename(wav)[:-4])
    subprocess.run([tool, wav, base + ".features", base + ".voicing.csv"], check=True)
    with open(base + ".voicing.csv", newline="") as source:
        return [{key: float(value) for key, value in row.items()} for row in csv.DictReader(source)]


def check_timing(tool, work):
    ok = True
    for rate in (44100, 48000, 96000):
        hop = sizes(rate)["hop"]
        click = 40 * hop + 7
        audio = np.zeros(rate)
        audio[click] = 0.5
        path = os.path.join(work, "click%d.wav" % rate)
        write_wav(path, audio, rate)
        rows = run_tool(tool, path, work)
        found = [k for k, row in enumerate(rows) if row["peak"] > 0.1]
        expected = [k for k in range(len(rows)) if k * hop - 3 * hop // 2 <= click < k * hop + hop // 2]
        print("timing %d Hz: click at sample %d raises frames %s (expected %s)" % (rate, click, found, expected))
        ok &= found == expected
    return ok


def check_features(corpus, tool, work, per_rate):
    rows = list(csv.DictReader(open(os.path.join(corpus, "manifest.csv"), newline="")))
    ok = True
    worst = {name: 0.0 for name in NAMES}
    for rate in (44100, 48000, 96000):
        items = [row for row in rows if row["part"] == "heldout" and int(row["rate"]) == rate][:per_rate]
        for row in items:
            wav = os.path.join(corpus, "heldout", row["item"] + ".wav")
            audio, _ = read_wav(wav)
            ours = run_tool(tool, wav, work)
            frames = list(range(0, len(ours), 25))
            reference = reference_features(audio, rate, frames)
            for k in frames:
                for index, name in enumerate(NAMES):
                    a, b = ours[k][name], reference[k][index]
                    # float against double: relative for the ratios, absolute near zero
                    error = abs(a - b) / max(abs(b), 1e-2 if name == "minNormalisedDifference" else 1e-6)
                    worst[name] = max(worst[name], error)
                    if error > 2e-3:
                        print("  %s frame %d %s: analysis %.7g, here %.7g" % (row["item"], k, name, a, b))
                        ok = False
    print("features: largest relative difference " + ", ".join("%s %.1e" % (name, worst[name]) for name in NAMES))
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corpus_dir")
    parser.add_argument("features_tool")
    parser.add_argument("--items-per-rate", type=int, default=2)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="harlune-voicing-check-") as work:
        ok = check_timing(arguments.features_tool, work)
        ok &= check_features(arguments.corpus_dir, arguments.features_tool, work, arguments.items_per_rate)
    print("all checks passed" if ok else "CHECK FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
