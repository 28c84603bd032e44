#!/usr/bin/env python3
"""The production's random orders from MT19937 as published (Matsumoto and Nishimura),
written here from the algorithm, not from any library:

    mt19937_reference.py order N          the fixed shuffle of 0 .. N-1 (seed 5489)
    mt19937_reference.py delays BEAT      the greet action's 800 slide delays for a start beat
    mt19937_reference.py first SEED       the generator's first output

One value per line; floats as float32 in %.9g."""
import struct
import sys


class MT19937:
    def __init__(self, seed):
        self.state = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            previous = self.state[-1]
            self.state.append((1812433253 * (previous ^ (previous >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def twist(self):
        for i in range(624):
            y = (self.state[i] & 0x80000000) | (self.state[(i + 1) % 624] & 0x7FFFFFFF)
            value = self.state[(i + 397) % 624] ^ (y >> 1)
            if y & 1:
                value ^= 0x9908B0DF
            self.state[i] = value
        self.index = 0

    def next(self):
        if self.index >= 624:
            self.twist()
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def fixed_shuffle(n):
    order = list(range(n))
    generator = MT19937(5489)
    for k in range(n - 1):
        j = k + generator.next() % (n - k)
        order[k], order[j] = order[j], order[k]
    return order


def delays(beat):
    generator = MT19937(int(beat))
    result = []
    for _ in range(800):
        g = f32(f32(generator.next()) * 2.0 ** -32)
        result.append(f32(39.999996) if g >= 1 else f32(g * 40))
    return result


def main():
    what, argument = sys.argv[1], sys.argv[2]
    if what == "order":
        values = fixed_shuffle(int(argument))
    elif what == "delays":
        values = ["%.9g" % d for d in delays(float(argument))]
    else:
        values = [MT19937(int(argument)).next()]
    print("\n".join(str(v) for v in values))


if __name__ == "__main__":
    main()
