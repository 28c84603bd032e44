#!/usr/bin/env python3
"""Expected pictures of the demo framework's post effects, from their formulas in double
precision. The input picture is the test pattern below, or white for the vignette; output
is RGBA bytes, rows from the bottom, as one line of hexadecimal.

Usage:
  post_effects_reference.py grain W H SIZE LAYERS LAYER STRENGTH
  post_effects_reference.py vignette W H A B R S
  post_effects_reference.py fade W H R G B A"""

import math
import sys

from grain_noise_reference import grain_layers


def pattern(x, y):
    """The test picture's pixel (x, y), y from the bottom; the C++ test makes the same."""
    return ((x * 37 + y * 11 + 20) % 256, (x * 13 + y * 29 + 50) % 256, (x * 7 + y * 3 + 90) % 256,
            (x * 5 + y * 17 + 10) % 256)


def to_byte(v):
    return max(0, min(255, int(math.floor(v * 255 + 0.5))))


def grain(w, h, size, layers, layer, strength):
    texels = grain_layers(size, layers)[layer]
    out = bytearray()
    for y in range(h):
        for x in range(w):
            g = texels[(y % size) * size + (x % size)] / 255
            factor = 1 + strength * (g - 1)
            p = pattern(x, y)
            out += bytes([to_byte(p[c] / 255 * factor) for c in range(3)] + [p[3]])
    return out


def coord_scale(aspect):
    y = 1 / aspect
    if y > 1:
        return aspect, 1.0
    return min(1.0, aspect), y


def vignette_factor(rx, ry, a, b, r, s):
    r_sq = rx * rx + ry * ry
    v = 1.0
    if r_sq >= (a + b) ** 2:
        v = 0.0
    elif r_sq >= (a - b) ** 2:
        d = math.sqrt(r_sq) - a
        v = (b * b * math.acos(max(-1.0, min(1.0, d / b))) - math.sqrt(max(0.0, b * b - d * d)) * d) / (math.pi * b * b)
    k = (1 / math.sqrt(2 ** -s) - 1) / (r * r)
    c = 1 / (1 + r_sq * k)
    return v * c * c


def vignette(w, h, a, b, r, s):
    sx, sy = coord_scale(w / h)
    out = bytearray()
    for y in range(h):
        for x in range(w):
            v = vignette_factor(((x + 0.5) / w * 2 - 1) * sx, ((y + 0.5) / h * 2 - 1) * sy, a, b, r, s)
            out += bytes([to_byte(v)] * 3 + [255])
    return out


def fade(w, h, color):
    out = bytearray()
    for y in range(h):
        for x in range(w):
            p = pattern(x, y)
            out += bytes(to_byte(p[c] / 255 * (1 - color[3]) + color[c] * color[3]) for c in range(4))
    return out


def main():
    kind, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    args = sys.argv[4:]
    if kind == "grain":
        picture = grain(w, h, int(args[0]), int(args[1]), int(args[2]), float(args[3]))
    elif kind == "vignette":
        picture = vignette(w, h, *map(float, args))
    else:
        picture = fade(w, h, [float(v) for v in args])
    print(picture.hex())


main()
