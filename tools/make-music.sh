#!/bin/sh
# Makes the production's music into a directory: halvorin.ogg and halvorin.mp3.
#   tools/make-music.sh <output directory>
# 92 bars of 4 beats at 125 beats per minute (a beat lasts 0.48 s, a bar 1.92 s), 44.1 kHz
# stereo: each bar a tone at its pitch from tools/music-bars.txt, with a click on every
# beat. Nothing random and no dither, so the same inputs give the same samples; oggenc gets
# a fixed serial number.
set -eu
out=$1
here=$(dirname "$0")
bars=92
beat=0.48
bar=1.92
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The tones: one file per table entry, a soft square-ish chord of the note and its fifth.
grep -v '^#' "$here/music-bars.txt" > "$work/table"
entries=$(wc -l < "$work/table")
i=0
while read -r note; do
  freq=$(awk -v n="$note" 'BEGIN { printf "%.4f", 440 * 2 ^ ((n - 69) / 12) }')
  fifth=$(awk -v n="$note" 'BEGIN { printf "%.4f", 440 * 2 ^ ((n - 62) / 12) }')
  sox -D -n -r 44100 -c 2 -b 16 "$work/tone$i.wav" synth $bar sine "$freq" sine "$fifth" \
    remix 1v0.6,2v0.25 1v0.6,2v0.25 fade t 0.02 $bar 0.05
  i=$((i + 1))
done < "$work/table"

b=0
list=""
while [ $b -lt $bars ]; do
  list="$list $work/tone$((b % entries)).wav"
  b=$((b + 1))
done
# shellcheck disable=SC2086
sox -D $list "$work/tones.wav"

# The click: 4 ms of a 3 kHz square wave at the start of each beat.
sox -D -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.004 square 3000 vol 0.5
sox -D "$work/click.wav" "$work/beat.wav" pad 0 $(awk -v b=$beat 'BEGIN { print b - 0.004 }')
sox -D "$work/beat.wav" "$work/clicks.wav" repeat $((bars * 4 - 1))

sox -D -m "$work/tones.wav" "$work/clicks.wav" -b 16 "$work/halvorin.wav"
oggenc --quiet --serial 9573 -q 4 -o "$out/halvorin.ogg" "$work/halvorin.wav"
lame --quiet -t -b 192 "$work/halvorin.wav" "$out/halvorin.mp3"
