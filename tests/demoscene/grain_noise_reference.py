#!/usr/bin/env python3
"""The film grain's layers, written from the formulas of the grain: minimal standard noise
(x <- 48271 x mod 2^31 - 1 from 1, the low byte of each state), upscaled twofold by integer
Catmull-Rom interpolation wrapping around. Odd sizes repeat their last reached row and
column; a one-texel layer is 255.

Usage: grain_noise_reference.py SIZE LAYERS
Prints the texels as hexadecimal, one layer per line."""

import sys


def trunc_div(a, b):
    """Signed integer division truncating towards zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def clamp(v):
    return max(0, min(255, v))


def layer_texels(s, h, size):
    def S(y, x):
        return s[(y % h) * h + (x % h)]

    def dx(y, x):
        return S(y, x + 1) - S(y, x - 1)

    def dy(y, x):
        return S(y + 1, x) - S(y - 1, x)

    def dxy(y, x):
        return dy(y, x + 1) - dy(y, x - 1)

    def p(r, x):
        return dxy(r, x) - dxy(r, x + 1) + 8 * (dy(r, x) + dy(r, x + 1))

    out = [[None] * size for _ in range(size)]
    for y in range(h):
        for x in range(h):
            out[2 * y][2 * x] = S(y, x)
            out[2 * y][2 * x + 1] = clamp(trunc_div(dx(y, x) + 8 * S(y, x) + 8 * S(y, x + 1) - dx(y, x + 1), 16))
            out[2 * y + 1][2 * x] = clamp(trunc_div(dy(y, x) + 8 * S(y, x) + 8 * S(y + 1, x) - dy(y + 1, x), 16))
            out[2 * y + 1][2 * x + 1] = clamp(trunc_div(
                64 * (S(y, x) + S(y, x + 1) + S(y + 1, x) + S(y + 1, x + 1)) + p(y, x) - p(y + 1, x), 256))
    if size % 2:
        if size == 1:
            out[0][0] = 255
        else:
            for y in range(size - 1):
                out[y][size - 1] = out[y][size - 2]
            out[size - 1] = list(out[size - 2])
    return bytes(v for row in out for v in row)


def grain_layers(size, layers):
    """The layers in order, each as bytes of size x size texels."""
    h = size // 2
    state = 1
    result = []
    for _ in range(layers):
        s = []
        for _ in range(h * h):
            state = state * 48271 % 2147483647
            s.append(state & 0xFF)
        result.append(layer_texels(s, h, size))
    return result


if __name__ == "__main__":
    for layer in grain_layers(int(sys.argv[1]), int(sys.argv[2])):
        print(layer.hex())
