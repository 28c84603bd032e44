#!/usr/bin/env python3
"""Expected tags and layout hashes of the program reflection test, by 32-bit FNV-1a.

A block's hash covers its uniform count (8 bytes) and, per uniform in offset order, the
offset (4 bytes), the name's bytes, the type code and the array size (4 bytes each); a
program's covers its block count (8 bytes) and, per block that is not a storage block in
tag order, its bind point and block hash (4 bytes each). Integers little-endian. Run it
after changing a case and paste the values into tests/gl/core/program_reflection_test.cpp.
"""
import struct


def fnv1a(data):
    h = 0x811C9DC5
    for byte in data:
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def tag(name):
    return fnv1a(name.encode()) if name else 0


def block_hash(uniforms):
    """uniforms: (offset, name, type, array size) in offset order."""
    data = struct.pack("<Q", len(uniforms))
    for offset, name, type_code, size in uniforms:
        data += struct.pack("<i", offset) + name.encode() + struct.pack("<II", type_code, size)
    return fnv1a(data)


def program_hash(blocks):
    """blocks: (name, bind point, data size, block hash), any order."""
    data = struct.pack("<Q", len(blocks))
    for name, bind_point, data_size, hashed in sorted(blocks, key=lambda b: tag(b[0])):
        if bind_point < 0 or data_size != 0:
            data += struct.pack("<iI", bind_point, hashed)
    return fnv1a(data)


FLOAT, FLOAT_VEC4, FLOAT_MAT3 = 0x304, 0x3310, 0xA324
default = block_hash([(0, "tint", FLOAT_VEC4, 1)])
scene = block_hash([(0, "basis", FLOAT_MAT3, 1), (48, "weights", FLOAT, 4)])
print("tags: Scene %d, Particles %d" % (tag("Scene"), tag("Particles")))
print("default block %#010x, Scene %#010x" % (default, scene))
base = [("", -1, 0, default), ("Scene", 3, 112, scene)]
print("program %#010x" % program_hash(base))
print("with a storage block %#010x" % program_hash(base + [("Particles", 1, 0, 0)]))
