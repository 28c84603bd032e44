#!/usr/bin/env python3
"""Expected matrices of the matrix builder test, computed with numpy from the textbook forms.

Prints one C++ table row per case: the case's name and its 16 elements column by column.
Run it after changing a case and paste the rows into tests/gl/core/matrix_test.cpp.
"""
import numpy as np


def rotation(degrees, axis):
    """Rodrigues' formula: cos I + sin [k]x + (1 - cos) k k^T for the unit axis k."""
    k = np.array(axis, dtype=np.float64)
    k /= np.linalg.norm(k)
    a = np.radians(degrees)
    cross = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    r = np.eye(4)
    r[:3, :3] = np.cos(a) * np.eye(3) + np.sin(a) * cross + (1 - np.cos(a)) * np.outer(k, k)
    return r


def translation(v):
    m = np.eye(4)
    m[:3, 3] = v
    return m


def scaling(v):
    return np.diag([v[0], v[1], v[2], 1.0])


def ortho(l, r, b, t, n, f):
    """x and y to -1..1; eye depth -n to 0 and -f to 1."""
    return np.array([
        [2 / (r - l), 0, 0, -(r + l) / (r - l)],
        [0, 2 / (t - b), 0, -(t + b) / (t - b)],
        [0, 0, -1 / (f - n), -n / (f - n)],
        [0, 0, 0, 1],
    ])


def frustum(l, r, b, t, n, f):
    """The classic glFrustum with z_clip = f (n + z_eye) / (n - f), so depth runs 0 to 1."""
    return np.array([
        [2 * n / (r - l), 0, (r + l) / (r - l), 0],
        [0, 2 * n / (t - b), (t + b) / (t - b), 0],
        [0, 0, -f / (f - n), -f * n / (f - n)],
        [0, 0, -1, 0],
    ])


def perspective(fov_degrees, aspect, n, f):
    h = np.tan(np.radians(fov_degrees) / 2) * n
    w = aspect * h
    return frustum(-w, w, -h, h, n, f)


CASES = [
    ("translation (1, -2, 3.5)", translation([1, -2, 3.5])),
    ("scaling (2, 3, -4)", scaling([2, 3, -4])),
    ("rotation 30 deg about (1, 2, 3)", rotation(30, [1, 2, 3])),
    ("rotation -120 deg about (0, -5, 0)", rotation(-120, [0, -5, 0])),
    ("ortho (-1, 3, -2, 2, 0.5, 10)", ortho(-1, 3, -2, 2, 0.5, 10)),
    ("ortho_centered (800, 600)", ortho(-400, 400, -300, 300, -1, 1)),
    ("ortho_topleft (640, 480)", ortho(0, 640, 480, 0, -1, 1)),
    ("frustum (-1, 2, -0.75, 0.5, 1, 100)", frustum(-1, 2, -0.75, 0.5, 1, 100)),
    ("perspective (60 deg, 1.5, 0.1, 50)", perspective(60, 1.5, 0.1, 50)),
    ("translate (1, 2, 3), rotate 45 deg about (0, 1, 0), scale (2, 2, 2)",
     translation([1, 2, 3]) @ rotation(45, [0, 1, 0]) @ scaling([2, 2, 2])),
]

for name, m in CASES:
    elements = ", ".join("%.9g" % x for x in m.T.flatten())
    print('    {"%s", {%s}},' % (name, elements))
