#!/usr/bin/env python3
"""Reference values of the colour curve, computed apart from the engine with numpy in
single precision.

"tables": the linear, gamma 1.0, gamma 2.2 and sRGB tables, one line of 256 bytes each.
"picture ADJUST": a 64 x 64 test picture (values above 1 included, each exactly a half
float) and its tone-mapped RGBA8 result with exposure adjustment ADJUST, brightness
response 0.4 and the sRGB curve: one line per pixel, row by row from the bottom,
"r g b a" of the input then "r g b a" of the expected output.
"pass ADJUST": the same picture for the pass alone with an identity curve: a first line
"exposure x base offset" of the uniforms, then per pixel "r g b a" of the input and
"r g b" of the colour before the curve, clamped to the curve's range 0 to 1.
"""
import sys
import numpy as np

f32 = np.float32


def to_byte(value):
    return np.floor(value * f32(255) + f32(0.5)).astype(np.int64)


def gamma_table(g):
    v = np.arange(256, dtype=f32) / f32(255)
    return to_byte(np.power(v, f32(1) / f32(g)))


def srgb_table():
    v = np.arange(256, dtype=f32) / f32(255)
    value = np.where(v <= f32(0.0031308), v * f32(12.92),
                     f32(1.055) * np.power(v, f32(0.41666666)) - f32(0.055)).astype(f32)
    table = to_byte(value)
    table[0] = 0
    return table


def picture():
    """Hues, greys, black and values up to 8 over the whole picture."""
    y, x = np.mgrid[0:64, 0:64].astype(f32)
    r = (x / f32(63)) * f32(4)
    g = (y / f32(63)) * f32(2)
    b = ((x + y) % f32(16)) / f32(4)
    a = (x % f32(4)) / f32(3)
    rgba = np.stack([r, g, b, a], axis=-1).astype(np.float16).astype(f32)
    rgba[0, 0] = [0, 0, 0, f32(0.5)]      # black keeps its alpha
    rgba[0, 1] = [1, 1, 1, 1]             # grey at full brightness
    rgba[0, 2] = [8, 8, 8, 1]             # grey far above 1
    rgba[0, 3] = [8, 0.5, 0, 1]           # a bright hue that desaturates
    rgba[0, 4] = [0.25, 0.25, 0.25, 1]    # grey below 1
    rgba[0, 5] = [4, 2, 1, 0.75]          # a bright hue partly whitened
    return rgba


def response(adjust):
    """Exposure, then the brightness response's exponent, base and offset."""
    exposure = f32(2) ** f32(adjust)
    x = f32(0.4)
    base = np.power(x, f32(1) / (f32(1) - x))
    offset = np.power(base, x)
    return exposure, x, base, offset


def tone_map(rgba, adjust):
    exposure, x, base, offset = response(adjust)
    rgb = rgba[..., :3].copy()
    m = rgb.max(axis=-1)
    lit = m > 0
    s = np.zeros_like(rgb)
    s[lit] = rgb[lit] / m[lit, None]
    m2 = np.power(m * exposure + base, x) - offset
    c = np.minimum(m2, f32(1))
    n = s.min(axis=-1)
    excess = m2 - c
    with np.errstate(divide='ignore', invalid='ignore'):
        w = np.where(excess > 0, np.minimum(excess / (f32(1) - n), f32(1)), f32(0))
    mapped = (s + (f32(1) - s) * w[..., None]) * c[..., None]
    rgb[lit] = mapped[lit]
    return rgb


def through_curve(values, table):
    """A 256-texel LUMINANCE8 1D texture read with linear filtering, clamped to the edge."""
    texels = table.astype(f32) / f32(255)
    pos = np.clip(values, 0, 1) * f32(256) - f32(0.5)
    i0 = np.floor(pos)
    frac = pos - i0
    lo = np.clip(i0, 0, 255).astype(np.int64)
    hi = np.clip(i0 + 1, 0, 255).astype(np.int64)
    return texels[lo] * (f32(1) - frac) + texels[hi] * frac


def main():
    if sys.argv[1] == "tables":
        for table in (np.arange(256), gamma_table(1.0), gamma_table(2.2), srgb_table()):
            print(" ".join(str(int(v)) for v in table))
        return
    adjust = float(sys.argv[2])
    rgba = picture()
    if sys.argv[1] == "pass":
        print(" ".join(repr(float(v)) for v in response(adjust)))
        before = np.clip(tone_map(rgba, adjust), 0, 1)
        for inp, exp in zip(rgba.reshape(-1, 4), before.reshape(-1, 3)):
            print(" ".join(repr(float(v)) for v in inp), " ".join(repr(float(v)) for v in exp))
        return
    out = through_curve(tone_map(rgba, adjust), srgb_table())
    alpha = rgba[..., 3:]
    expected = to_byte(np.concatenate([out, alpha], axis=-1))
    for inp, exp in zip(rgba.reshape(-1, 4), expected.reshape(-1, 4)):
        print(" ".join(repr(float(v)) for v in inp), " ".join(str(int(v)) for v in exp))


main()
