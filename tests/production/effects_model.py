#!/usr/bin/python3
"""A float32 model of the positions the sphere, the vortex and the twister bars give the
1000 cells, written from their descriptions, over random parameter sets.

    effects_model.py EFFECT SETS SEED PARAMS_FILE POSITIONS_FILE

writes SETS parameter sets (float32, in the order of PARAMETERS[EFFECT]) and, for each,
the 1000 positions (x, y, z as float32) the effect writes; a cell the effect leaves alone
gets NaN. numpy's float32 sin and cos stand in for the C library's: no branch depends on
them, and the tests allow 1e-4 of a cell."""
import sys

import numpy as np

F = np.float32
TWO_PI = 6.283185307179586

PARAMETERS = {
    "sphere": ["radius", "pulse", "rotation_x", "rotation_y", "center_x", "center_y"],
    "vortex": ["radius", "gather_band", "center_x", "center_y", "rotation", "twist", "depth", "travel",
               "curve_x", "curve_y"],
    "bars": ["swing_phase", "roll", "twist_density", "entry_amplitude", "swing_amplitude", "bar_radius",
             "wobble_phase", "wobble_step", "wobble_amplitude"],
}

RANGES = {
    "sphere": [(0.5, 40), (-5, 10), (-20, 20), (-12.5, 12.5), (-5, 45), (-5, 30)],
    "vortex": [(1, 20), (0, 12), (10, 30), (5, 20), (-20, 20), (-10, 10), (-1, 5), (0, 0.999), (-10, 10),
               (-10, 10)],
    "bars": [(0, 20), (-20, 20), (-1, 1), (-15, 15), (-15, 15), (0, 3), (-20, 20), (-2, 2), (-5, 5)],
}

# Per cell, as columns of shape (1, 1000).
INDEX = np.arange(1000)
COL = (INDEX % 40).reshape(1, -1)
ROW = (INDEX // 40).reshape(1, -1)
COL_F = COL.astype(F)
ROW_F = ROW.astype(F)


def wrap_once(v, half, period):
    return np.where(v > F(half), v - F(period), np.where(v < F(-half), v + F(period), v))


def sphere(p):
    radius, pulse, rx, ry, cx, cy = (p[:, i:i + 1] for i in range(6))
    reach = F(1.5) * radius
    flat = np.maximum(radius - F(12), F(0))
    dx = wrap_once((COL_F + F(0.5)) + rx - cx, 20, 40)
    dy = wrap_once((F(24.5) - ROW_F) + ry - cy, 12.5, 25)
    folded = np.abs(dx) > reach
    dx = np.where(folded, np.where(dx > 0, F(2) * reach - dx, F(-2) * reach - dx), dx)
    g = np.maximum((np.maximum(np.abs(dx), np.abs(dy)) - flat) / (reach - flat), F(0))
    f = F(1) - g
    d = np.sqrt(dx * dx + dy * dy)
    w = ((radius + pulse) * g + flat * f) * g + d * f
    z = np.where(folded, g - F(1), f)
    with np.errstate(invalid="ignore", divide="ignore"):
        x = np.where(d == 0, cx, dx / d * w + cx)
        y = np.where(d == 0, cy, dy / d * w + cy)
    return x, y, z


def vortex(p):
    radius, band, cx, cy, rotation, twist, depth, travel, curve_x, curve_y = (p[:, i:i + 1] for i in range(10))
    x = COL_F + F(0.5)
    y = F(24.5) - ROW_F
    ox = x - cx
    oy = y - cy
    e = np.abs(np.sqrt(ox * ox + oy * oy) - radius)
    u = COL_F / F(40)
    a = ((ROW_F / F(25)).astype(np.float64) * TWO_PI).astype(F)
    theta = twist * u + (a + rotation)
    w = u - travel
    w = np.where(w < 0, w + F(1), w)
    divisor = (w - F(0.1)) * depth + F(1)
    ww = w * w
    with np.errstate(invalid="ignore", divide="ignore"):
        px = (np.cos(theta) * radius + curve_x * ww) / divisor + cx
        py = (np.sin(theta) * radius + curve_y * ww) / divisor + cy
    k = np.minimum((band - e) * F(0.5), F(1))
    keep = F(1) - k
    skip = (e > band) | (divisor == 0)
    nan = F(np.nan)
    return (np.where(skip, nan, x * keep + px * k), np.where(skip, nan, y * keep + py * k),
            np.where(skip, nan, F(0) * keep + (F(1) - w) * k))


def turns(share):
    return (share.astype(np.float64) * TWO_PI).astype(F)


def bars(p):
    swing_phase, roll, twist_density, entry, swing, bar_radius, wobble_phase, wobble_step, wobble_amplitude = (
        p[:, i:i + 1] for i in range(9))
    b = (ROW // 5).astype(F)
    r = (ROW % 5).astype(F)
    e = swing_phase - turns(b / F(10))
    f = ((e.astype(np.float64) / TWO_PI).astype(F) - F(0.75)) * F(4)
    h = np.where(f < 0, F(1), np.where(f > 1, F(0), F(1) - f))
    f = np.clip(f, F(0), F(1))
    theta = turns(r / F(5)) + roll + twist_density * COL_F
    phi = wobble_step * b + wobble_phase
    x = (COL_F + F(0.5)) + wobble_amplitude * np.sin(phi)
    y = ((f * swing + h * entry) * np.cos(e) + F(12.5)) + bar_radius * np.sin(theta)
    z = F(0.1) * np.cos(theta) + (F(3) - b / F(5))
    return x, y, z


def main():
    effect, sets, seed, params_file, positions_file = sys.argv[1:6]
    rng = np.random.default_rng(int(seed))
    ranges = RANGES[effect]
    params = np.stack([rng.uniform(low, high, int(sets)) for low, high in ranges], axis=1).astype(F)
    x, y, z = {"sphere": sphere, "vortex": vortex, "bars": bars}[effect](params)
    params.tofile(params_file)
    np.stack([x, y, z], axis=2).astype(F).tofile(positions_file)


if __name__ == "__main__":
    main()
