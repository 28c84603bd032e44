#!/usr/bin/env python3
"""Expected values of the material tests: program variant names (64-bit FNV-1a of the
module name, then each flag's name and little-endian 32-bit value in key order) and
sRGB colour decoding."""
import struct


def variant_name(module, flags):
    h = 0xcbf29ce484222325
    data = module.encode() + b"".join(k.encode() + struct.pack("<i", v) for k, v in sorted(flags.items()))
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "_material_%016x.shader" % h


def srgb_to_linear(c):
    # The IEC 61966-2-1 decoding, to float precision.
    v = c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return struct.unpack("<f", struct.pack("<f", v))[0]


unlit = {"use_texture": 0, "use_vertex_color": 0}
print(variant_name("unlit.glsl", unlit))
print(variant_name("unlit.glsl", dict(unlit, use_texture=1)))
print(variant_name("unlit.glsl", dict(unlit, use_alpha_cutoff=1)))
print(variant_name("unlit.glsl", dict(unlit, use_alpha_cutoff=0)))
for c in (0.5, 0.04, 1.0):
    print(c, "%.7f" % srgb_to_linear(c))
