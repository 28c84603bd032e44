#!/usr/bin/env python3
"""Expected buffer bytes of the mesh loader test's quad.

The quad's four vertices are a VERTEX2 position (two little-endian floats) and a
TEXCOORD2_USHORT coordinate (two normalized unsigned shorts, 0 or 65535 here); its
indices are two triangles in 16 bits. Prints the two C++ byte lists; paste them into
tests/gl/core/mesh_test.cpp after changing the quad.
"""
import struct

CORNERS = [((-1, -1), (0, 0)), ((1, -1), (1, 0)), ((-1, 1), (0, 1)), ((1, 1), (1, 1))]
INDICES = [0, 1, 2, 2, 1, 3]

vertices = b"".join(struct.pack("<ffHH", x, y, s * 65535, t * 65535) for (x, y), (s, t) in CORNERS)
indices = struct.pack("<%dH" % len(INDICES), *INDICES)
for name, data in (("quad_vertices", vertices), ("quad_indices", indices)):
    print("const Bytes %s = {%s};" % (name, ", ".join("0x%02x" % b for b in data)))
