#!/usr/bin/env python3
"""A model of the demo sequencer, and random cases with the calls it predicts.

Usage: sequencer_model.py COUNT SEED > cases

Each case is written as lines:
    case
    bpm BPM
    permanent N                 actions 0 .. N-1 are permanent
    entry ACTION START END      in the order they are added (ACTION >= N)
    tick MICROSECONDS | seek BEAT
    call TEXT                   the calls expected, in order
    end
Floats are printed with nine significant digits, which a float reads back exactly. Every
float operation is rounded to single precision, as the sequencer computes in floats.
"""

import math
import random
import struct
import sys

FLT_MAX = struct.unpack('f', struct.pack('I', 0x7f7fffff))[0]


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def text(x):
    return '%.9g' % x


class Sequencer:
    def __init__(self, bpm, permanent, calls):
        self.beat_duration = int(f32(60000000.0 / f32(bpm)))
        self.permanent = list(range(permanent))
        self.entries = []
        self.first_active = 0
        self.next_to_start = 0
        self.started = False
        self.current = 0.0
        self.next_event = 0.0
        self.calls = calls

    def call(self, action, name, *args):
        self.calls.append(' '.join([str(action), name] + [a if isinstance(a, str) else text(a) for a in args]))

    def add(self, action, start, end):
        # Inserted after every entry starting at or before it.
        i = len(self.entries)
        while i > 0 and self.entries[i - 1][1] > start:
            i -= 1
        self.entries.insert(i, (action, start, end))

    def start(self):
        self.started = True
        self.first_active = self.next_to_start = 0
        for p in self.permanent:
            self.call(p, 'start', 0.0, FLT_MAX)
        saved = self.current
        self.current = -1.0
        self.update(saved)

    def tick(self, elapsed):
        if not self.started:
            self.start()
        if self.first_active == len(self.entries):
            return
        self.update(f32(elapsed / self.beat_duration + self.current))

    def seek(self, beat):
        if beat < self.current:
            self.calls.append('error seek')
            return
        if self.started:
            self.update(beat)
        else:
            self.current = beat

    def update(self, target):
        while target > self.next_event:
            self.update(self.next_event)
        previous = self.current
        self.current = target
        while self.next_to_start < len(self.entries) and self.entries[self.next_to_start][1] <= target:
            self.next_to_start += 1
        new_whole = math.floor(target)
        changed = new_whole != math.floor(previous)
        for p in self.permanent:
            if changed:
                self.call(p, 'beat', str(new_whole))
            self.call(p, 'tick', self.current, f32(self.current - previous))
        for action, start, end in self.entries[self.first_active:self.next_to_start]:
            if start > previous:
                self.call(action, 'start', start, f32(end - start))
            if end > previous:
                if changed:
                    self.call(action, 'beat', str(new_whole))
                t = min(end, self.current)
                self.call(action, 'tick', t, f32(t - max(start, previous)))
                if self.current >= end:
                    self.call(action, 'end', end)
        while self.first_active < len(self.entries) and self.entries[self.first_active][2] <= self.current:
            self.first_active += 1
        if target >= self.next_event:
            self.next_event = FLT_MAX
            if self.next_to_start < len(self.entries):
                self.next_event = min(self.next_event, self.entries[self.next_to_start][1])
            for _, _, end in self.entries[self.first_active:self.next_to_start]:
                if end > self.current:
                    self.next_event = min(self.next_event, end)
        if self.first_active == len(self.entries):
            self.calls.append('finished')


def random_beat(rng, top):
    # Quarter beats make ties between entries and with frame ends; the rest are arbitrary.
    if rng.random() < 0.6:
        return rng.randint(0, int(top * 4)) / 4.0
    return f32(rng.uniform(0, top))


def make_case(rng):
    bpm = rng.choice([120.0, 125.0, 60.0, 90.0, 133.0, 174.5])
    permanent = rng.randint(0, 2)
    objects = rng.randint(1, 4)
    entries = []
    for _ in range(rng.randint(0, 8)):
        start = random_beat(rng, 12)
        length = 0.0 if rng.random() < 0.15 else random_beat(rng, 6)
        entries.append((permanent + rng.randrange(objects), start, f32(start + length)))
    steps = []
    if rng.random() < 0.2:
        steps.append(('seek', random_beat(rng, 6)))
    duration = int(f32(60000000.0 / f32(bpm)))
    for _ in range(rng.randint(1, 12)):
        r = rng.random()
        if r < 0.1:
            steps.append(('tick', 0))
        elif r < 0.4:
            steps.append(('tick', rng.randint(1, 8) * duration // 4))
        elif r < 0.9:
            steps.append(('tick', rng.randint(1, 3 * duration)))
        else:
            steps.append(('seek', random_beat(rng, 16)))
    return bpm, permanent, entries, steps


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        bpm, permanent, entries, steps = make_case(rng)
        calls = []
        model = Sequencer(bpm, permanent, calls)
        out.append('case')
        out.append('bpm ' + text(bpm))
        out.append('permanent %d' % permanent)
        for action, start, end in entries:
            model.add(action, start, end)
            out.append('entry %d %s %s' % (action, text(start), text(end)))
        for kind, value in steps:
            if kind == 'tick':
                model.tick(value)
                out.append('tick %d' % value)
            else:
                model.seek(value)
                out.append('seek ' + text(value))
        out.extend('call ' + c for c in calls)
        out.append('end')
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
