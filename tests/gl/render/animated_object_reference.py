#!/usr/bin/env python3
"""Expected placements of the animated object loader test, computed with numpy.

Each statement multiplies its transform onto the placement from the right. Prints C++
table rows: the statements and the 16 elements column by column. Run it after changing a
case and paste the rows into tests/gl/render/animated_object_test.cpp.
"""
import numpy as np


def translate(x, y, z):
    m = np.eye(4)
    m[:3, 3] = [x, y, z]
    return m


def rotate(degrees, x, y, z):
    """Rodrigues' rotation about the normalised axis."""
    a = np.float32(degrees / 57.29577951308232)
    n = np.array([x, y, z], dtype=float)
    n /= np.linalg.norm(n)
    k = np.array([[0, -n[2], n[1]], [n[2], 0, -n[0]], [-n[1], n[0], 0]])
    m = np.eye(4)
    m[:3, :3] = np.eye(3) + np.sin(a) * k + (1 - np.cos(a)) * (k @ k)
    return m


def scale(x, y, z):
    return np.diag([x, y, z, 1.0])


CASES = [
    ("scale 2;", [scale(2, 2, 2)]),
    ("scale 1 2 3;", [scale(1, 2, 3)]),
    ("position 1 0 0; rotation 90 0 0 1;", [translate(1, 0, 0), rotate(90, 0, 0, 1)]),
    ("rotation 90 0 0 1; position 1 0 0;", [rotate(90, 0, 0, 1), translate(1, 0, 0)]),
    ("position 0 2 0; scale 2; rotation 30 1 1 0; position 0 0 1;",
     [translate(0, 2, 0), scale(2, 2, 2), rotate(30, 1, 1, 0), translate(0, 0, 1)]),
    ("position 5 5 5; transform { position 1 2 3; }; scale 2;", [translate(1, 2, 3), scale(2, 2, 2)]),
]

for text, transforms in CASES:
    m = np.eye(4)
    for t in transforms:
        m = m @ t
    elements = ", ".join(f"{v:.7g}f" for v in m.flatten(order="F"))
    print(f'  {{"{text}", {{{elements}}}}},')
