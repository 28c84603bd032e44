#!/usr/bin/env python3
"""Expected bytes of the uniform block store test, laid out by the std140 rules.

Each case is a block of float members; the stored member takes the values 1, 2, 3... and
every other byte stays zero. Prints one C++ table row per case: the member's type, offset,
array size, array stride and matrix stride, the block size, the count stored and the
block's 32-bit words as floats. Run it after changing a case and paste the rows into
tests/gl/core/uniform_block_test.cpp.
"""
import struct

# name: (columns, rows, DataType code)
TYPES = {
    "FLOAT": (1, 1, 0x304), "FLOAT_VEC3": (1, 3, 0x230C), "FLOAT_VEC4": (1, 4, 0x3310),
    "FLOAT_MAT2": (2, 2, 0x5310), "FLOAT_MAT3": (3, 3, 0xA324), "FLOAT_MAT4x2": (4, 2, 0xD320),
}


def round_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def vector_layout(rows):
    """(alignment, size) of a float vector."""
    return {1: (4, 4), 2: (8, 8), 3: (16, 12), 4: (16, 16)}[rows]


def member_layout(type_name, array_size):
    """(alignment, array stride, matrix stride, size) under std140."""
    columns, rows, _ = TYPES[type_name]
    align, size = vector_layout(rows)
    matrix_stride = 0
    if columns > 1:
        matrix_stride = round_up(size, 16)
        align, size = 16, matrix_stride * columns
    if array_size:
        align = round_up(align, 16)
        stride = round_up(size, 16)
        return align, stride, matrix_stride, stride * array_size
    return align, 0, matrix_stride, size


def case(name, members, stored, count):
    """members: (name, type, array size or 0) in order; stored: the name written."""
    offset, layout = 0, {}
    for member, type_name, array_size in members:
        align, stride, matrix_stride, size = member_layout(type_name, array_size)
        offset = round_up(offset, align)
        layout[member] = (type_name, offset, array_size, stride, matrix_stride)
        offset += size
    block_size = round_up(offset, 16)
    type_name, offset, array_size, stride, matrix_stride = layout[stored]
    columns, rows, _ = TYPES[type_name]
    data = bytearray(block_size)
    value = 1.0
    for element in range(min(count, max(array_size, 1))):
        for column in range(columns):
            for row in range(rows):
                at = offset + element * stride + column * matrix_stride + row * 4
                struct.pack_into("<f", data, at, value)
                value += 1.0
    words = struct.unpack("<%df" % (block_size // 4), data)
    text = ", ".join("%g" % w for w in words)
    print('  {"%s", %s, %d, %d, %d, %d, %d, %d, {%s}},'
          % (name, type_name, offset, max(array_size, 1), stride, matrix_stride, block_size, count, text))


case("mat3 with matrix stride 16", [("m", "FLOAT_MAT3", 0)], "m", 1)
case("mat3 after a vec3", [("a", "FLOAT_VEC3", 0), ("m", "FLOAT_MAT3", 0)], "m", 1)
case("count above the array size", [("f", "FLOAT", 2), ("after", "FLOAT_VEC4", 0)], "f", 4)
case("float array of stride 16", [("f", "FLOAT", 3)], "f", 3)
case("vec4 array stored in one piece", [("v", "FLOAT_VEC4", 2)], "v", 2)
case("mat2 array, columns and elements apart", [("m", "FLOAT_MAT2", 2)], "m", 2)
case("mat4x2 array, fewer than its size", [("x", "FLOAT", 0), ("m", "FLOAT_MAT4x2", 3)], "m", 2)
