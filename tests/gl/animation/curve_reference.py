#!/usr/bin/env python3
"""Expected curve values of the animation test: cubic Bezier curves evaluated directly.

A segment between ordinary keyframes P0 (time t0) and P3 (time t3) with control keyframes
C1 and C2 is the cubic Bezier with those four points at s = (t - t0) / (t3 - t0). Prints
the values at the test's times; paste them into tests/gl/animation/animation_test.cpp.
"""


def bezier(p0, p1, p2, p3, s):
    r = 1 - s
    return r ** 3 * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s ** 3 * p3


# Position x: 0 at 0 s, control keyframes 2 and -1, then 3 at 2 s.
for t in (0.25, 0.5, 1.2, 1.75):
    print("{%g, %.9g}," % (t, bezier(0, 2, -1, 3, t / 2)))
# With slopes 0 and 0 from 1 at 0 s to 5 at 1 s: inner points at 1 and 5 (f = 0 and 1).
for t in (0.1, 0.3, 0.5, 0.9):
    print("{%g, %.9g}," % (t, bezier(1, 1, 5, 5, t)))
