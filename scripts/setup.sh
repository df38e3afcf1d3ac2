#!/usr/bin/env bash
# Installs what Harlune needs to build, run and test on Debian 12, from Debian's packages.
# Idempotent: packages already installed are left alone, and apt runs only when one is missing.
set -euo pipefail

packages=(
    # tool chain
    g++ cmake ninja-build pkg-config ccache
    # the application framework (its -dev dependencies come with it)
    juce-modules-source
    # FFT
    libfftw3-dev
    # JACK's headers for the framework's JACK audio back-end (libjack is loaded at run time)
    libjack-jackd2-dev
    # ".m4a" and ".caf" files (FFmpeg 5.1)
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # an independent reader of the exported MIDI files, and the encoder of the test sound files
    midicsv ffmpeg
    # fuzz targets (clang with libFuzzer and the sanitizer run-times)
    clang-14 libclang-rt-14-dev
    # an independent reader of the exported audio files (the export read-back test)
    sox
    # a display for the window tests, and the fonts the program draws with
    xvfb xauth fonts-liberation2 fonts-dejavu-core
    # the X test extension's client library: the host check clicks in the hosted editor
    libxtst-dev
    # a real host for the plug-in's checks (its VST3 scanner and its Lua session tool)
    ardour
    # the end-to-end run: a user's mouse and keys, a sound server without a sound card, the
    # screenshots' pixel checks, and a window manager for its pass under one
    xdotool jackd2 python3 openbox
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    if [ "$(id -u)" != 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
