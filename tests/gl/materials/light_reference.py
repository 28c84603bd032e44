#!/usr/bin/env python3
"""Expected matrix of a directional light given a translated, rotated and scaled matrix.

The light travels against the matrix's Z axis; its own matrix is the rotation with that Z
axis, a side axis crossed from the Y axis when the light runs mostly along Z
(|z| * 20 > |x| + |y|) and from the Z axis otherwise, and no translation. Prints the given
matrix, the direction and the light's matrix, column by column, for
tests/gl/materials/light_test.cpp.
"""
import numpy as np


def rotation(degrees, axis):
    """Rodrigues' rotation matrix about the axis."""
    a = np.radians(degrees)
    x, y, z = np.array(axis) / np.linalg.norm(axis)
    c, s = np.cos(a), np.sin(a)
    return np.array([
        [c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
        [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
        [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)],
    ])


def given():
    """translation(1, 2, 3) * rotation(40 degrees about (1, 2, 2)) * scaling(2, 3, 0.5)."""
    m = np.eye(4)
    m[:3, :3] = rotation(40, (1, 2, 2)) @ np.diag([2, 3, 0.5])
    m[:3, 3] = (1, 2, 3)
    return m


def light_matrix(d):
    reference = np.array([0, 1, 0]) if abs(d[2]) * 20 > abs(d[0]) + abs(d[1]) else np.array([0, 0, 1])
    x = np.cross(d, reference)
    x /= np.linalg.norm(x)
    y = np.cross(x, d)
    m = np.eye(4)
    m[:3, 0], m[:3, 1], m[:3, 2] = x, y, -d
    assert np.allclose(m[:3, :3].T @ m[:3, :3], np.eye(3)), "orthonormal"
    return m


m = given()
d = -m[:3, 2] / np.linalg.norm(m[:3, 2])
print("given:", ", ".join("%.9gf" % v for v in m.T.flatten()))
print("direction:", ", ".join("%.9gf" % v for v in d))
print("light matrix:", ", ".join("%.9gf" % v for v in light_matrix(d).T.flatten()))
