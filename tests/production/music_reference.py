#!/usr/bin/env python3
"""Checks a decoding of halvorin.ogg or halvorin.mp3 against the music's plan.

oggdec decodes an Ogg file, `lame --decode` an MP3 file, to 16-bit stereo. Every bar's dominant pitch, among the semitones
from MIDI 55 to 84, must be the table's note for that bar (tools/music-bars.txt, bar b
taking entry b mod 16); every beat's click must start within 5 ms of the beat's time. An MP3 file made with
`lame -t` carries no tag telling its encoder's delay, so its decoding starts late by that
delay: there the clicks must keep the first one's lag, which must stay under 30 ms. Prints
"ok" (with the lag, if any) or what differs, and exits non-zero on a difference.
    music_reference.py <ogg or mp3 file> <table> <bars> <beats per minute>
"""
import math
import struct
import subprocess
import sys

RATE = 44100
WINDOW = 4096


def goertzel_power(samples, freq):
    coeff = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def main():
    music, table_path, bars, bpm = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    table = [int(line) for line in open(table_path) if line.strip() and not line.startswith('#')]
    if music.endswith('.mp3'):
        decoder = ['lame', '--quiet', '--decode', '-t', music, '-']
    else:
        decoder = ['oggdec', '--quiet', '--raw', '--output', '-', music]
    raw = subprocess.run(decoder, check=True, capture_output=True).stdout
    left = struct.unpack('<%dh' % (len(raw) // 2), raw)[0::2]
    beat = 60.0 / bpm
    problems = []
    if abs(len(left) - bars * 4 * beat * RATE) > RATE * 0.05:
        problems.append('%d frames for %d bars' % (len(left), bars))
    for bar in range(bars):
        middle = int((bar + 0.5) * 4 * beat * RATE)
        window = left[middle - WINDOW // 2:middle + WINDOW // 2]
        powers = {note: goertzel_power(window, 440 * 2 ** ((note - 69) / 12)) for note in range(55, 85)}
        dominant = max(powers, key=powers.get)
        if dominant != table[bar % len(table)]:
            problems.append('bar %d: note %d, want %d' % (bar, dominant, table[bar % len(table)]))
    # A click is a 3 kHz burst: the sample-to-sample step of the tones stays far below it.
    # Only the 20 ms either side of each beat are looked at.
    spans = []
    for n in range(bars * 4):
        due = n * beat * RATE
        lo = max(int(due - 0.02 * RATE), 0)
        hi = min(int(due + 0.02 * RATE), len(left) - 1)
        spans.append((n, due, lo, [abs(left[i + 1] - left[i]) for i in range(lo, hi)]))
    threshold = 0.5 * max(max(steps) for _, _, _, steps in spans)
    onsets = [next((lo + i for i, step in enumerate(steps) if step > threshold), None)
              for _, _, lo, steps in spans]
    lag = 0
    if music.endswith('.mp3') and onsets[0] is not None and onsets[0] < 0.03 * RATE:
        lag = onsets[0]
    for (n, due, _, _), onset in zip(spans, onsets):
        if onset is None or abs(onset - due - lag) > 0.005 * RATE:
            problems.append('beat %d: click at %s, due at sample %d' % (n, onset, due))
    if problems:
        print('\n'.join(problems[:10]))
    else:
        print('ok, %d samples late' % lag if lag else 'ok')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
