#!/usr/bin/env python3
"""Expected bytes of the program data apply test's "Material" block, packed by the std140
rules from the values the test stores (after their conversion to the members' types).

Prints the block as 32-bit words in hexadecimal, eight to a line, for the table in
tests/gl/materials/program_data_apply_test.cpp.
"""
import struct

# (name, base type, columns, rows, array size or 0, values in GLSL order)
MEMBERS = [
    ("tint", "f", 1, 4, 0, [0.25, 0.5, 0.75, 1.0]),
    ("gloss", "f", 1, 1, 0, [2.0]),
    ("steps", "i", 1, 3, 0, [1, -2, 3]),
    ("basis", "f", 3, 3, 0, [1, 2, 3, 4, 5, 6, 7, 8, 9]),
    ("weights", "f", 1, 1, 3, [0.5, 1.5, 2.5]),
]


def round_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def layout(columns, rows, array_size):
    """(alignment, size, element stride, column stride) under std140."""
    align = {1: 4, 2: 8, 3: 16, 4: 16}[rows]
    size = 4 * rows
    column_stride = size
    if columns > 1 or array_size:
        align = 16
        column_stride = 16
        size = 16 * columns
    if array_size:
        return align, round_up(size, 16) * array_size, round_up(size, 16), column_stride
    return align, size, size, column_stride


def pack():
    offset, placed = 0, []
    for name, kind, columns, rows, array_size, values in MEMBERS:
        align, size, stride, column_stride = layout(columns, rows, array_size)
        offset = round_up(offset, align)
        placed.append((offset, kind, columns, rows, max(array_size, 1), stride, column_stride, values))
        offset += size
    data = bytearray(round_up(offset, 16))
    for offset, kind, columns, rows, count, stride, column_stride, values in placed:
        fmt = {"f": "<f", "i": "<i"}[kind]
        it = iter(values)
        for element in range(count):
            for column in range(columns):
                for row in range(rows):
                    at = offset + element * stride + column * column_stride + 4 * row
                    struct.pack_into(fmt, data, at, next(it))
    return data


def main():
    words = struct.unpack("<%dI" % (len(pack()) // 4), pack())
    for i in range(0, len(words), 8):
        print("  " + ", ".join("0x%08x" % w for w in words[i:i + 8]) + ",")


if __name__ == "__main__":
    main()
