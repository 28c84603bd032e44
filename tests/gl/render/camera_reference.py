#!/usr/bin/env python3
"""Expected matrices of the camera test, computed with numpy from the textbook forms.

Prints C++ table rows: each case's inputs and its 16 elements column by column. Run it
after changing a case and paste the rows into tests/gl/render/camera_test.cpp.
"""
import numpy as np


def f32(x):
    return float(np.float32(x))


def frustum(l, r, b, t, n, f):
    """glFrustum with depth 0 at the near plane and 1 at the far plane."""
    return np.array([
        [2 * n / (r - l), 0, (r + l) / (r - l), 0],
        [0, 2 * n / (t - b), (t + b) / (t - b), 0],
        [0, 0, -f / (f - n), -f * n / (f - n)],
        [0, 0, -1, 0],
    ])


def camera_projection(fov, aspect, n, f, axis_x=0.0, axis_y=0.0):
    t = np.tan(fov / 2) * n
    return frustum((axis_x - 1) * aspect * t, (axis_x + 1) * aspect * t, (axis_y - 1) * t, (axis_y + 1) * t, n, f)


def look_matrix(position, look, up):
    """Camera to world: columns side, up', -look, position (gluLookAt's inverse)."""
    look = np.array(look) / np.linalg.norm(look)
    side = np.cross(look, up)
    side /= np.linalg.norm(side)
    true_up = np.cross(side, look)
    m = np.eye(4)
    m[:3, 0] = side
    m[:3, 1] = true_up
    m[:3, 2] = -look
    m[:3, 3] = position
    return m


def elements(m):
    return ", ".join("%.9g" % v for v in m.T.flatten())


def vec(v):
    return "{%s}" % ", ".join("%.9g" % x for x in v)


fov = f32(np.pi / 4)
aspect = f32(4 / 3)
near = f32(0.1)
print("// The new camera's clip_eye_matrix and eye_clip_matrix.")
p = camera_projection(fov, aspect, near, 10.0)
print("{%s}," % elements(p))
print("{%s}," % elements(np.linalg.inv(p)))
print("// set_frustum_axis(0, 1).")
print("{%s}," % elements(camera_projection(fov, aspect, near, 10.0, 0.0, 1.0)))

print("// position, look direction, up direction; world_eye_matrix; eye_world_matrix.")
rng = np.random.default_rng(20261215)
for _ in range(6):
    position = [f32(round(x, 3)) for x in rng.uniform(-20, 20, 3)]
    look = [f32(round(x, 3)) for x in rng.uniform(-1, 1, 3)]
    up = [f32(round(x, 3)) for x in rng.uniform(-1, 1, 3)]
    m = look_matrix(position, look, up)
    print("{%s, %s, %s,\n {%s},\n {%s}}," % (vec(position), vec(look), vec(up), elements(m),
                                           elements(np.linalg.inv(m))))
