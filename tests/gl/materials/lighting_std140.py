#!/usr/bin/env python3
"""Expected bytes of the lighting module's "Lighting" block for the lighting apply test,
laid out by the std140 rules from the values the test gives its lighting.

Prints the block as 32-bit words in hexadecimal, eight to a line, for the table in
tests/gl/materials/lighting_apply_test.cpp.
"""
import struct

# A member: (name, kind, components); the struct of one light source, in GLSL order.
LIGHT_SOURCE = [("position", "f", 4), ("color", "f", 3), ("type", "i", 1), ("attenuation", "f", 3)]
MAX_LIGHTS = 6

DEFAULT_SLOT = {"position": [0, 0, 1, 0], "color": [0, 0, 0], "type": [0], "attenuation": [1, 0, 0]}
SLOTS = [
    # Directional, travelling along +x: the position is the way towards it, the negated
    # direction (negative zeros included); colour (1, 0.5, 0.25) tinted by the
    # transmittance (0.5, 0.5, 1).
    {"position": [-1.0, -0.0, -0.0, 0], "color": [0.5, 0.25, 0.25], "type": [1], "attenuation": [1, 0, 0]},
    # Point light at (1, 2, 3).
    {"position": [1, 2, 3, 1], "color": [0.125, 0.25, 0.375], "type": [2], "attenuation": [1, 0.5, 0.25]},
] + [DEFAULT_SLOT] * (MAX_LIGHTS - 2)
AMBIENT = [0.125, 0.25, 0.375, 1]
FOG_COLOR = [0.5, 0.625, 0.75, 1]
FOG_DENSITY = 0.0625


def round_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def vector_alignment(components):
    return {1: 4, 2: 8, 3: 16, 4: 16}[components]


def pack():
    data = bytearray(1024)
    offset = 0

    def put(kind, components, values):
        nonlocal offset
        offset = round_up(offset, vector_alignment(components))
        for i, v in enumerate(values):
            struct.pack_into("<" + kind, data, offset + 4 * i, v)
        offset += 4 * components

    # An array of structures: each element aligned to 16 and padded to a multiple of 16.
    for slot in SLOTS:
        offset = round_up(offset, 16)
        for name, kind, components in LIGHT_SOURCE:
            put(kind, components, slot[name])
        offset = round_up(offset, 16)
    put("f", 4, AMBIENT)
    put("f", 4, FOG_COLOR)
    put("f", 1, [FOG_DENSITY])
    return data[:round_up(offset, 16)]


def main():
    block = pack()
    words = struct.unpack("<%dI" % (len(block) // 4), block)
    for i in range(0, len(words), 8):
        print("  " + ", ".join("0x%08x" % w for w in words[i:i + 8]) + ",")


if __name__ == "__main__":
    main()
