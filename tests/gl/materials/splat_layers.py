#!/usr/bin/env python3
"""Two 4 x 4 RGBA8 layers for the splat material tests, written apart from the code under
test: DIR/layer.raw, a raw-data container ("QDR" 1, big-endian 64-bit payload size, flags
0x0001 for a zlib-compressed payload), and DIR/layer.png, an 8-bit RGBA PNG.

Prints the texels each layer must hold in a texture array, one line of hex per layer,
rows from the array's first: the container's payload as it is, the image's rows from
its last stored row up, as images are uploaded bottom row first.
"""
import struct
import sys
import zlib

SIZE = 4


def texel(layer, x, y):
    return bytes((40 * x + 7 * layer, 50 * y + 3, 255 - 16 * (x + y) - layer, 200 + layer))


def rows(layer):
    return [b"".join(texel(layer, x, y) for x in range(SIZE)) for y in range(SIZE)]


def container(payload):
    return b"QDR\x01" + struct.pack(">QH", len(payload), 0x0001) + zlib.compress(payload, 9)


def png(stored_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    scanlines = b"".join(b"\x00" + row for row in stored_rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(scanlines)) + chunk(b"IEND", b"")


out = sys.argv[1]
raw_rows = rows(0)
png_rows = rows(1)
with open(out + "/layer.raw", "wb") as f:
    f.write(container(b"".join(raw_rows)))
with open(out + "/layer.png", "wb") as f:
    f.write(png(png_rows))
print(b"".join(raw_rows).hex())
print(b"".join(reversed(png_rows)).hex())
