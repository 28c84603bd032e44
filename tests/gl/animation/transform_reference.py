#!/usr/bin/env python3
"""Expected placement matrices of the transform test, computed with numpy.

Prints one C++ table row per case: position, Euler angles (radians), scale and the 16
elements of T Rz Ry Rx S column by column. Run it after changing a case and paste the
rows into tests/gl/animation/transform_test.cpp.
"""
import numpy as np


def rx(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[1, 0, 0, 0], [0, c, -s, 0], [0, s, c, 0], [0, 0, 0, 1]])


def ry(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, 0, s, 0], [0, 1, 0, 0], [-s, 0, c, 0], [0, 0, 0, 1]])


def rz(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, -s, 0, 0], [s, c, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]])


def placement(position, euler, scale):
    t = np.eye(4)
    t[:3, 3] = position
    return t @ rz(euler[2]) @ ry(euler[1]) @ rx(euler[0]) @ np.diag(list(scale) + [1])


def f32(v):
    return [float(np.float32(x)) for x in v]


CASES = [
    ((0, 0, 0), (0, 0, 0), (1, 1, 1)),
    ((1, 2, 3), (0.1, 0.2, 0.3), (2, 3, 4)),
    ((-4, 0.5, 7), (1.2, -0.7, 2.5), (0.5, 1, 1.5)),
    ((0, 0, 0), (0, np.pi / 2, 0), (1, 1, 1)),
    ((3, -2, 1), (-2.0, 1.1, -0.4), (1, -1, 2)),
]

for position, euler, scale in CASES:
    position, euler, scale = f32(position), f32(euler), f32(scale)
    m = placement(position, euler, scale)
    print("{{%s}, {%s}, {%s},\n {%s}}," % tuple(", ".join("%.9g" % x for x in v)
                                           for v in (position, euler, scale, m.T.flatten())))
