#!/usr/bin/env python3
"""Expected link matrices of the pose test, computed with numpy.

The armature: link a (index 0, base at the origin), b (index 1, parent a, base (1, 0, 0)),
c (index 3, parent b, base (1, 2, 0)). A link's local matrix is T(base) R T(-base) with R
the product of its rotations in order; its matrix is the parent's matrix times that (the
local matrix for the root). Prints the three link matrices, column by column, after the
rotations below. Paste them into tests/gl/animation/pose_test.cpp.
"""
import numpy as np


def rotation(angle, axis):
    k = np.array(axis, dtype=np.float64)
    k /= np.linalg.norm(k)
    cross = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    r = np.eye(4)
    r[:3, :3] = np.cos(angle) * np.eye(3) + np.sin(angle) * cross + (1 - np.cos(angle)) * np.outer(k, k)
    return r


def translation(v):
    m = np.eye(4)
    m[:3, 3] = v
    return m


bases = {"a": (0, 0, 0), "b": (1, 0, 0), "c": (1, 2, 0)}
parents = {"a": None, "b": "a", "c": "b"}
ROTATIONS = [("a", 0.5, (0, 0, 1)), ("b", 0.7, (1, 1, 0)), ("c", 3.14159, (0, 1, 0)), ("a", 0.3, (2, 0, 0)),
             ("b", -0.4, (0, 0, 3))]

turns = {name: np.eye(4) for name in bases}
for name, angle, axis in ROTATIONS:
    turns[name] = turns[name] @ rotation(angle, axis)
matrices = {}
for name in ("a", "b", "c"):
    local = translation(bases[name]) @ turns[name] @ translation(-np.array(bases[name]))
    parent = parents[name]
    matrices[name] = matrices[parent] @ local if parent else local
    print("// %s\n{%s}," % (name, ", ".join("%.9g" % v for v in matrices[name].T.flatten())))
