#!/usr/bin/env python3
"""Expected texels of the PBR material's Fresnel lookup, computed apart from the shader.

For each texel centre (roughness r = (i + 0.5) / 128, view cosine c = (j + 0.5) / 128) the
split-sum integral over 1024 Hammersley points: GGX importance sampling with alpha r^2,
the view direction (sqrt(1 - c^2), 0, -c) reflected on each halfway vector, Schlick-GGX
visibility with k = r^2 / 2 for both directions, and the Schlick weight (1 - h.v)^5
splitting it into scale (red) and bias (green). Prints one line per texel, rows from
c low to high, "red green" in 0..1.
"""
import numpy as np

SIZE = 128
SAMPLES = 1024


def bit_reverse(values):
    result = np.zeros_like(values)
    for bit in range(32):
        result |= ((values >> bit) & 1) << (31 - bit)
    return result


def main():
    index = np.arange(SAMPLES, dtype=np.uint64)
    u = index / SAMPLES
    v = bit_reverse(index).astype(np.float64) * 2.3283064e-10
    phi = u * 2 * np.pi
    cos_view = (np.arange(SIZE) + 0.5) / SIZE
    look = np.stack([np.sqrt(1 - cos_view ** 2), np.zeros(SIZE), -cos_view], axis=1)
    texels = np.zeros((SIZE, SIZE, 2))
    for i in range(SIZE):
        r = (i + 0.5) / SIZE
        a = r ** 4
        hz = np.sqrt((1 - v) / (1 + (a - 1) * v))
        hr = np.sqrt(1 - hz ** 2)
        h = np.stack([np.cos(phi) * hr, np.sin(phi) * hr, hz], axis=1)
        k = r * r / 2
        hl = look @ h.T
        lz = look[:, 2:3] - 2 * hl * h[:, 2]
        g_look = (-look[:, 2] / (k - look[:, 2] * (1 - k)))[:, None]
        g = g_look * lz / (k + lz * (1 - k))
        ng = np.where(lz > 0, g * hl / (h[:, 2] * look[:, 2:3]), 0.0)
        fresnel = np.maximum(1 + hl, 0) ** 5
        texels[:, i, 0] = (ng * (1 - fresnel)).sum(axis=1) / SAMPLES
        texels[:, i, 1] = (ng * fresnel).sum(axis=1) / SAMPLES
    for row in texels:
        for red, green in row:
            print(f"{red:.6f} {green:.6f}")


main()
