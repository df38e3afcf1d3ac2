#!/usr/bin/python3
"""Generates the labelled corpus on which the pitch tracker's candidate and context networks are
trained and evaluated: voice-like signals with exact truth, written as WAV files with one truth
file per analysis frame and one notes file per item.

Everything is synthesised here with fixed seeds (no recordings are needed or downloaded):

  - a glottal-like harmonic source (harmonic amplitudes falling with a chosen spectral tilt, with
    jitter and shimmer), shaped by the formants of a vowel, with its phase integrated from an
    exact per-sample f0 track;
  - f0 tracks made of notes from about 60 to 1200 Hz, with vibrato, glides, scoops, fast runs and
    spoken-like drifting contours; after the general items, high items: sopranos' top notes (D5 to
    C6) with vibrato of up to +-100 cents;
  - breathiness (pulse-synchronous noise that follows the voice's envelope and level, 5 to 25 dB
    below its harmonic part), independent low room noise, unvoiced consonants (shaped noise
    bursts), soft breaths (15 to 30 dB below the voice's peak) and silences between phrases;
  - octave traps: a weak or missing fundamental, and a dominant second harmonic.

Each item is rendered at 44100, 48000 or 96000 Hz. The truth of analysis frame k is taken at
the frame's centre, sample k * hop - hop / 2 at the analysis rate (hop 256, or 512 at 96000 Hz):
f0 in Hz, 0 where the voice is silent or unvoiced.

  make_corpus.py OUT_DIR [--items N] [--high-items H] [--seed S] [--held-out-share 0.2]

makes items 0 .. N - 1 general and N .. N + H - 1 high; every item has its own generator from the
seed and its index, so the general items are the same whatever H is.

writes OUT_DIR/{train,heldout}/<item>.wav, <item>.frames.csv (frame,time,f0) and
<item>.notes.csv (onset,offset,midi), and OUT_DIR/manifest.csv (item, part, kind, rate, seconds,
and what the item was given: the voice-to-breath-noise ratio in dB over the voiced samples, the
room noise level in dB of full scale, the unvoiced events as letters s, h (sh) and b (breath);
empty where the item has none).
"""

import argparse
import csv
import math
import os
import wave

import numpy as np
from scipy import signal

RATES = (44100, 48000, 96000)

# Formant frequencies (Hz) and bandwidths of a few vowels, for a mid-range voice.
VOWELS = {
    "a": ((800, 80), (1150, 90), (2900, 120), (3900, 130), (4950, 140)),
    "e": ((400, 60), (1600, 80), (2700, 120), (3300, 150), (4950, 200)),
    "i": ((270, 60), (2300, 100), (3000, 120), (3500, 150), (4950, 200)),
    "o": ((450, 70), (800, 80), (2830, 100), (3500, 130), (4950, 135)),
    "u": ((325, 50), (700, 60), (2530, 170), (3500, 180), (4950, 200)),
}

# Voice ranges (lowest and highest MIDI note) from bass to soprano and a high top, about 62 to
# 1175 Hz before vibrato.
RANGES = ((35, 55), (40, 64), (48, 69), (53, 74), (57, 81), (62, 84), (70, 86))

# The high items: a soprano's top, D5 to C6 (587 to 1047 Hz), with a vibrato of up to a semitone
# either way, so reaching 1109 Hz.
HIGH_RANGES = ((74, 84),)
VIBRATO_DEPTHS = (0.2, 0.9)          # semitones either way, general items
HIGH_VIBRATO_DEPTHS = (0.4, 1.0)     # high items

# Breath (aspiration) noise in dB below the harmonic part of the voice, over the voiced samples.
BREATH_SNR_DB = (5.0, 25.0)

# Peak of a breath between notes in dB relative to the voice's peak level.
BREATH_BURST_DB = (-30.0, -15.0)


def hop_for_rate(rate):
    return 512 if rate > 60000 else 256


def midi_to_hz(midi):
    return 440.0 * 2.0 ** ((midi - 69.0) / 12.0)


class Item:
    """One generated phrase: its plan (notes and events) and its rendered signal and truth."""

    def __init__(self, rng, rate, kind, ranges=RANGES, vibrato_depths=VIBRATO_DEPTHS):
        self.rng = rng
        self.rate = rate
        self.kind = kind
        self.ranges = ranges
        self.vibrato_depths = vibrato_depths
        self.notes = []          # (onset s, offset s, midi)
        self.f0 = None           # per-sample f0, 0 where unvoiced
        self.audio = None
        self.voice_level = 0.0   # peak level of the harmonic part
        # What the item was given, for breaking the evaluation down (no effect on the signal):
        self.breath_snr_db = None    # voice-to-breath-noise ratio over the voiced samples
        self.room_noise_db = None    # room noise level (dB of full scale, rms)
        self.bursts = ""             # unvoiced events, one letter each: s, h (sh), b (breath)

    # --- f0 plan -------------------------------------------------------------------------
    def plan(self):
        rng = self.rng
        low, high = self.ranges[rng.integers(len(self.ranges))]
        t = rng.uniform(0.05, 0.4)                     # leading silence
        segments = []                                  # (start, end, f0 curve function)
        phrase_notes = rng.integers(2, 9)
        fast = self.kind == "run"
        for _ in range(phrase_notes):
            length = rng.uniform(0.06, 0.16) if fast else rng.uniform(0.18, 1.1)
            midi = float(rng.integers(low, high + 1)) + (rng.normal(0, 0.15) if self.kind == "speech" else 0.0)
            segments.append((t, t + length, midi))
            if rng.random() < 0.25 and not fast:
                t += length + rng.uniform(0.05, 0.5)   # a gap: silence, breath or consonant
            else:
                t += length
        self.duration = t + rng.uniform(0.1, 0.4)
        self.segments = segments

    def render_f0(self):
        rng = self.rng
        n = int(self.duration * self.rate)
        times = np.arange(n) / self.rate
        f0 = np.zeros(n)
        vibrato_rate = rng.uniform(4.5, 6.5)
        vibrato_depth = rng.uniform(*self.vibrato_depths) if self.kind in ("vibrato", "sung") else 0.0
        for index, (start, end, midi) in enumerate(self.segments):
            mask = (times >= start) & (times < end)
            local = times[mask] - start
            length = end - start
            curve = np.full(local.shape, midi)
            if self.kind == "glide" and index + 1 < len(self.segments):
                curve = midi + (self.segments[index + 1][2] - midi) * np.clip(local / length, 0, 1)
            if self.kind in ("scoop", "sung") and rng.random() < 0.5:
                depth = rng.uniform(0.5, 2.5)
                curve = curve - depth * np.exp(-local / rng.uniform(0.03, 0.08))
            if self.kind == "speech":
                curve = curve + rng.uniform(-2, 2) * (local / length) + 0.4 * np.sin(2 * np.pi * rng.uniform(1, 3) * local)
            onset_ramp = np.clip(local / 0.15, 0, 1)
            curve = curve + vibrato_depth * onset_ramp * np.sin(2 * np.pi * vibrato_rate * local + rng.uniform(0, 6.28))
            f0[mask] = midi_to_hz(curve)
            self.notes.append((start, end, midi))
        # Legato: join touching segments so that the phase stays continuous across them.
        self.f0 = f0

    # --- signal --------------------------------------------------------------------------
    def render_voice(self):
        rng = self.rng
        rate = self.rate
        f0 = self.f0
        n = f0.shape[0]
        voiced = f0 > 0
        jitter = 1.0 + 0.004 * rng.standard_normal(n).cumsum() / np.sqrt(np.arange(1, n + 1))
        phase = 2 * np.pi * np.cumsum(f0 * jitter) / rate
        tilt = rng.uniform(0.8, 2.0)
        out = np.zeros(n)
        max_harmonic = int(min(60, (rate / 2 - 200) / max(f0[voiced].min(), 50.0))) if voiced.any() else 0
        trap = self.kind == "octave-trap"
        missing_fundamental = trap and rng.random() < 0.5
        for k in range(1, max_harmonic + 1):
            amplitude = 1.0 / k ** tilt
            if trap:
                if k == 1:
                    amplitude = 0.0 if missing_fundamental else 0.1
                elif k == 2:
                    amplitude = 1.5
            below_nyquist = (k * f0) < rate / 2 - 100
            out += amplitude * below_nyquist * np.sin(k * phase + rng.uniform(0, 6.28))
        out *= voiced
        # Vowel formants: a cascade of resonators, the vowel fixed per item.
        vowel = VOWELS[list(VOWELS)[rng.integers(len(VOWELS))]]
        for frequency, bandwidth in vowel:
            if frequency >= rate / 2:
                continue
            r = math.exp(-math.pi * bandwidth / rate)
            theta = 2 * math.pi * frequency / rate
            b = [1 - r]
            a = [1, -2 * r * math.cos(theta), r * r]
            out = signal.lfilter(b, a, out)
        out /= max(1e-9, np.max(np.abs(out)))
        # Note envelopes (attack and release) so that notes start and end like a voice.
        envelope = np.zeros(n)
        times = np.arange(n) / rate
        for start, end, _ in self.segments:
            local = times - start
            length = end - start
            attack = np.clip(local / 0.02, 0, 1)
            release = np.clip((length - local) / 0.03, 0, 1)
            envelope = np.maximum(envelope, np.where((local >= 0) & (local < length), attack * release, 0))
        self.voice_level = rng.uniform(0.1, 0.9)
        out *= envelope * self.voice_level
        if self.kind == "breathy" or rng.random() < 0.2:
            # Aspiration noise is part of the voice: it follows the voice's envelope and level,
            # a chosen ratio below the harmonic part (breathy but still voiced singing).
            noise = rng.standard_normal(n) * (0.5 + 0.5 * np.sin(phase))
            ratio_db = rng.uniform(BREATH_SNR_DB[0], BREATH_SNR_DB[1])
            noise = signal.lfilter([1, -0.9], [1], noise) * envelope
            if voiced.any():
                voice_power = np.mean(out[voiced] ** 2)
                noise *= math.sqrt(voice_power / max(1e-30, np.mean(noise[voiced] ** 2))) * 10 ** (-ratio_db / 20)
                self.breath_snr_db = 10 * math.log10(max(1e-30, voice_power)
                                                     / max(1e-30, np.mean(noise[voiced] ** 2)))
                out += noise
        self.audio = out

    def add_unvoiced_events(self):
        rng = self.rng
        rate = self.rate
        n = self.audio.shape[0]
        voiced = self.f0 > 0
        # Consonants and breaths in the gaps between notes.
        gaps = []
        start = None
        for i in range(n):
            if not voiced[i] and start is None:
                start = i
            elif voiced[i] and start is not None:
                gaps.append((start, i))
                start = None
        if start is not None:
            gaps.append((start, n))
        for a, b in gaps:
            if b - a < rate * 0.06 or rng.random() < 0.4:
                continue
            length = int(min(b - a, rate * rng.uniform(0.04, 0.2)))
            position = b - length if rng.random() < 0.7 else a
            burst = rng.standard_normal(length)
            kind = rng.integers(3)
            if kind == 0:      # "s": high band
                sos = signal.butter(4, [min(4500, rate / 2 - 1000), min(9000, rate / 2 - 500)], "bandpass", fs=rate, output="sos")
            elif kind == 1:    # "sh": mid band
                sos = signal.butter(4, [2000, 5000], "bandpass", fs=rate, output="sos")
            else:              # breath: low, soft
                sos = signal.butter(2, [300, 2500], "bandpass", fs=rate, output="sos")
            burst = signal.sosfilt(sos, burst)
            self.bursts += "shb"[kind]
            if kind == 2:      # a breath between phrases is well below the voice
                peak = self.voice_level * 10 ** (rng.uniform(BREATH_BURST_DB[0], BREATH_BURST_DB[1]) / 20)
            else:
                peak = rng.uniform(0.02, 0.3)
            burst *= np.hanning(length) * peak / max(1e-9, np.max(np.abs(burst)))
            self.audio[position:position + length] += burst
        # Room noise.
        if rng.random() < 0.5:
            noise = signal.lfilter([1], [1, -0.95], rng.standard_normal(n))
            self.room_noise_db = rng.uniform(-60, -35)
            noise *= 10 ** (self.room_noise_db / 20) / max(1e-9, np.std(noise))
            self.audio += noise
        peak = np.max(np.abs(self.audio))
        if peak > 0.99:
            self.audio *= 0.99 / peak

    # --- truth ---------------------------------------------------------------------------
    def frame_truth(self):
        hop = hop_for_rate(self.rate)
        n = self.f0.shape[0]
        frames = []
        k = 0
        while True:
            centre = k * hop - hop // 2
            if centre >= n:
                break
            f0 = self.f0[centre] if centre >= 0 else 0.0
            frames.append((k, centre / self.rate, float(f0)))
            k += 1
        return frames


KINDS = ("sung", "vibrato", "glide", "scoop", "run", "speech", "breathy", "octave-trap", "sung", "vibrato")
HIGH_KINDS = ("vibrato", "sung", "scoop", "vibrato", "glide", "sung", "breathy", "run")


def write_wav(path, audio, rate):
    data = np.clip(audio * 32767.0, -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(data.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir")
    parser.add_argument("--items", type=int, default=300)
    parser.add_argument("--high-items", type=int, default=0)
    parser.add_argument("--seed", type=int, default=20261221)
    parser.add_argument("--held-out-share", type=float, default=0.2)
    arguments = parser.parse_args()

    for part in ("train", "heldout"):
        os.makedirs(os.path.join(arguments.out_dir, part), exist_ok=True)

    with open(os.path.join(arguments.out_dir, "manifest.csv"), "w", newline="") as manifest_file:
        manifest = csv.writer(manifest_file)
        manifest.writerow(["item", "part", "kind", "rate", "seconds", "breath_snr_db", "room_noise_db", "bursts"])
        for index in range(arguments.items + arguments.high_items):
            # One generator per item, so that any item can be rebuilt alone from the seed.
            rng = np.random.default_rng([arguments.seed, index])
            rate = RATES[index % len(RATES)]
            part = "heldout" if rng.random() < arguments.held_out_share else "train"
            if index < arguments.items:
                item = Item(rng, rate, KINDS[(index // len(RATES)) % len(KINDS)])
                kind = item.kind
            else:
                high = index - arguments.items
                item = Item(rng, rate, HIGH_KINDS[(high // len(RATES)) % len(HIGH_KINDS)], HIGH_RANGES, HIGH_VIBRATO_DEPTHS)
                kind = "high " + item.kind    # in the manifest, where the evaluation groups by it
            item.plan()
            item.render_f0()
            item.render_voice()
            item.add_unvoiced_events()

            name = "item%04d" % index
            base = os.path.join(arguments.out_dir, part, name)
            write_wav(base + ".wav", item.audio, rate)
            with open(base + ".frames.csv", "w", newline="") as frames_file:
                writer = csv.writer(frames_file)
                writer.writerow(["frame", "time", "f0"])
                for frame, time, f0 in item.frame_truth():
                    writer.writerow([frame, "%.6f" % time, "%.4f" % f0])
            with open(base + ".notes.csv", "w", newline="") as notes_file:
                writer = csv.writer(notes_file)
                writer.writerow(["onset", "offset", "midi"])
                for onset, offset, midi in item.notes:
                    writer.writerow(["%.6f" % onset, "%.6f" % offset, "%.3f" % midi])
            manifest.writerow([name, part, kind, rate, "%.3f" % item.duration,
                               "" if item.breath_snr_db is None else "%.1f" % item.breath_snr_db,
                               "" if item.room_noise_db is None else "%.1f" % item.room_noise_db, item.bursts])


if __name__ == "__main__":
    main()
