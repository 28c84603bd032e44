#!/usr/bin/env python3
"""Expected spheres of the bounding-sphere test: the three-pass approximation written out
step by step, every operation rounded to single precision as the C++ code computes it.

Prints C++ table rows: the points, then the centre and the radius. Run it after changing
the cases and paste the rows into tests/math/bounding_sphere_test.cpp.
"""
import math
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def sub(a, b):
    return [f32(x - y) for x, y in zip(a, b)]


def dot(a, b):
    s = f32(a[0] * b[0])
    for x, y in zip(a[1:], b[1:]):
        s = f32(s + f32(x * y))
    return s


def farthest(points, origin):
    best, best_d2 = [0.0, 0.0, 0.0], 0.0
    for p in points:
        d = sub(p, origin)
        d2 = dot(d, d)
        if d2 > best_d2:
            best, best_d2 = p, d2
    return best


def from_points(points):
    a = farthest(points, [0.0, 0.0, 0.0])
    b = farthest(points, a)
    centre = [f32(f32(x + y) * 0.5) for x, y in zip(a, b)]
    ab = sub(b, a)
    r2 = f32(dot(ab, ab) * 0.25)
    r = f32(math.sqrt(r2))
    for p in points:
        pc = sub(p, centre)
        d2 = dot(pc, pc)
        if d2 > r2:
            d = f32(math.sqrt(d2))
            new_r = f32(f32(r + d) * 0.5)
            t = f32(f32(1 - f32(r / d)) * 0.5)
            centre = [f32(c + f32(x * t)) for c, x in zip(centre, pc)]
            r = new_r
            r2 = f32(new_r * new_r)
    return centre, r


CASES = [
    [(1, 0, 0), (-1, 0, 0)],
    [(2, 4, 4)],
    [(0, 0, 0), (0, 0, 0)],
    [(1, 2, 3), (-2, 0.5, 1), (0.25, -3, 2), (4, 1, -1), (-1, -1, -4), (0.5, 3.5, 0)],
    [(0, 0, 1), (0, 1, 0), (1, 0, 0), (0, 0, -1), (0, -1, 0), (-1, 0, 0)],
    [(1, 0, 0), (0, 1, 0)],
    [(-1, 0, 0), (1, 0, 0), (0, 3, 0)],
]


def g(x):
    return "%.9g" % x


for case in CASES:
    points = [[f32(c) for c in p] for p in case]
    centre, r = from_points(points)
    print("    {{%s}, {%s}, %s}," % (", ".join("{%s}" % ", ".join(g(c) for c in p) for p in points),
                                   ", ".join(g(c) for c in centre), g(r)))
