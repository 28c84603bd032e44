#!/usr/bin/env python3
"""Expected vertex bytes of the vertex builder's conversion test.

Each case is an attribute, the four values the builder holds for it and what the renderer
expects of the conversion: floats copied, integer attributes truncated toward zero (NaN 0,
saturated to 64 bits, low bits kept), normalized integers clamped to [0, 1] or [-1, 1],
times the largest value, rounded half away from zero. Prints one C++ table row per case;
paste the rows into tests/gl/core/vertex_array_test.cpp after changing a case.
"""
import math
import struct

# Python's own struct codes of the component types.
TYPES = {"UBYTE": "B", "BYTE": "b", "USHORT": "H", "SHORT": "h", "UINT": "I", "INT": "i", "FLOAT": "f"}
NAN = float("nan")


def round_half_away(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def component(kind, integer, v):
    v = float32(v)
    code = TYPES[kind]
    if code == "f":
        return struct.pack("<f", v)
    bits = struct.calcsize(code) * 8
    signed = code.islower()
    if integer:
        t = 0 if math.isnan(v) else max(-2**63, min(2**63 - 1, math.trunc(v)))
        return struct.pack("<" + code.upper(), t % 2**bits)
    largest = 2**(bits - 1) - 1 if signed else 2**bits - 1
    if math.isnan(v):
        n = 0
    elif signed:
        n = round_half_away(max(-1.0, min(1.0, v)) * largest)
    else:
        n = round_half_away(max(0.0, min(1.0, v)) * largest)
    return struct.pack("<" + code, n)


# (attribute text, component type, integer, values given)
CASES = [
    ("COLOR4_UBYTE", "UBYTE", False, (1, 0.5, 0, 1)),
    ("NORMAL3_BYTE", "BYTE", False, (0, 0, -1)),
    ("TEXCOORD2_USHORT", "USHORT", False, (1, 0)),
    ("GENERIC_I1_INT", "INT", True, (3.9,)),
    ("GENERIC_I1_INT", "INT", True, (-3.9,)),
    ("GENERIC_I1_INT", "INT", True, (5e9,)),
    ("GENERIC_I2_UBYTE", "UBYTE", True, (1e30, NAN)),
    ("GENERIC_I2_SHORT", "SHORT", True, (-1e30, -2.5)),
    ("GENERIC2_UBYTE", "UBYTE", False, (1.5, -0.2)),
    ("GENERIC2_UBYTE", "UBYTE", False, (NAN, 0.002)),
    ("GENERIC1_UINT", "UINT", False, (1.0,)),
    ("GENERIC1_INT", "INT", False, (1.0,)),
    ("GENERIC3_BYTE", "BYTE", False, (0.5, -0.5, -2)),
    ("GENERIC2_SHORT", "SHORT", False, (NAN, -1)),
    ("GENERIC3_FLOAT", "FLOAT", False, (0.25, -7, 1e30)),
]


def cpp_float(v):
    return "nan" if math.isnan(v) else repr(float(v)) + "f"


for text, kind, integer, values in CASES:
    data = b"".join(component(kind, integer, v) for v in values)
    given = ", ".join(cpp_float(v) for v in values)
    want = ", ".join("0x%02x" % b for b in data)
    print('    {"%s", {%s}, {%s}},' % (text, given, want))
