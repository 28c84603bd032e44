#!/usr/bin/env python3
"""Reference picture of bloom at strength 1, computed apart from the engine with numpy.

"blur RADIUS": a 64 x 64 RGBA8 test picture and its separable Gaussian blur with standard
deviation RADIUS texels (kernel half-width min(int(3 RADIUS), 9), normalised weights,
edge texels repeated beyond the border), horizontal pass first, the intermediate kept
in half precision as the engine's RGBA16F targets keep it. One line per pixel, row by row
from the bottom: "r g b a" of the input, then "r g b a" of the expected output.
"""
import sys
import numpy as np


def picture():
    y, x = np.mgrid[0:64, 0:64]
    r = np.where((x // 8 + y // 8) % 2 == 0, 255, 0)       # a checkerboard of 8 x 8
    g = (x * 4) % 256                                      # a ramp
    b = np.where((x - 32) ** 2 + (y - 32) ** 2 < 100, 255, 30)  # a bright disc
    a = np.full_like(x, 255)
    a[:, :8] = 64
    return np.stack([r, g, b, a], axis=-1).astype(np.uint8)


def weights(radius):
    size = min(int(radius * 3), 9)
    k = np.arange(-size, size + 1)
    w = np.exp(-(k * k) / (2.0 * radius * radius))
    return size, w / w.sum()


def blur(values, axis, radius):
    size, w = weights(radius)
    n = values.shape[axis]
    out = np.zeros_like(values)
    for i, weight in enumerate(w):
        idx = np.clip(np.arange(n) + i - size, 0, n - 1)
        out += weight * np.take(values, idx, axis=axis)
    return out


def main():
    radius = float(sys.argv[2])
    src = picture()
    values = src.astype(np.float64) / 255.0
    horizontal = blur(values, 1, radius).astype(np.float16).astype(np.float64)
    vertical = blur(horizontal, 0, radius).astype(np.float16).astype(np.float64)
    expected = np.floor(vertical * 255.0 + 0.5).astype(int)
    for inp, exp in zip(src.reshape(-1, 4), expected.reshape(-1, 4)):
        print(" ".join(str(int(v)) for v in inp), " ".join(str(int(v)) for v in exp))


main()
