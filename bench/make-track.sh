#!/usr/bin/env bash
# Writes the sound benchmark's three-minute track into OUT as track.ogg and track.mp3:
# a sweep on the left and pink noise on the right, so that both encoders spend their bits.
#   make-track.sh OUT
set -euo pipefail
out=$1
mkdir -p "$out"
sox -n -r 44100 -c 2 -b 16 "$out/track.wav" synth 180 sine 100-4000 pinknoise vol 0.5
oggenc -Q -o "$out/track.ogg" "$out/track.wav"
lame -t --quiet "$out/track.wav" "$out/track.mp3"
rm "$out/track.wav"
