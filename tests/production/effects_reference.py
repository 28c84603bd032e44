#!/usr/bin/env python3
"""A float32 model of the sphere, vortex and twister bars, written from their
descriptions, with the C library's sinf and cosf. Prints the values that
effects_test.cpp expects where they are not worked out by hand next to the case."""
import ctypes
import ctypes.util
import math
import struct

libm = ctypes.CDLL(ctypes.util.find_library("m"))
for name in ("sinf", "cosf"):
    getattr(libm, name).argtypes = [ctypes.c_float]
    getattr(libm, name).restype = ctypes.c_float

def F(x):
    """x rounded to single precision; each operation on two such values, done in double
    and rounded once, gives the single-precision result."""
    return struct.unpack("f", struct.pack("f", float(x)))[0]

TWO_PI = 6.283185307179586


def sinf(x):
    return F(libm.sinf(float(x)))


def cosf(x):
    return F(libm.cosf(float(x)))


def turns(share):
    return F(float(share) * TWO_PI)


def wrap_once(v, half, period):
    if v > half:
        return F(v - F(period))
    if v < -half:
        return F(v + F(period))
    return v


def sphere_cell(col, row, radius, pulse=0, rotation=(0, 0), center=(20, 12.5)):
    radius, pulse = F(radius), F(pulse)
    rx, ry = F(rotation[0]), F(rotation[1])
    cx, cy = F(center[0]), F(center[1])
    reach = F(F(1.5) * radius)
    flat = max(F(radius - F(12)), F(0))
    dx = wrap_once(F(F(F(col) + F(0.5)) + rx) - cx, 20, 40)
    dy = wrap_once(F(F(F(24.5) - F(row)) + ry) - cy, 12.5, 25)
    folded = abs(dx) > reach
    if folded:
        dx = F(F(2) * reach - dx) if dx > 0 else F(F(-2) * reach - dx)
    g = max(F(F(max(abs(dx), abs(dy)) - flat) / F(reach - flat)), F(0))
    f = F(1) - g
    d = F(math.sqrt(F(F(dx * dx) + F(dy * dy))))
    w = F(F(F(F(radius + pulse) * g) + F(flat * f)) * g) + F(d * f)
    z = F(g - F(1)) if folded else f
    return F(F(dx / d) * w) + cx, F(F(dy / d) * w) + cy, z


def vortex_cell(col, row, radius=12, band=0, center=(20, 12.5), rotation=0, twist=F(6.2831855), depth=0,
                travel=0, curve=(0, 0)):
    radius, band, rotation, depth, travel = F(radius), F(band), F(rotation), F(depth), F(travel)
    cx, cy = F(center[0]), F(center[1])
    x, y = F(F(col) + F(0.5)), F(F(24.5) - F(row))
    ox, oy = F(x - cx), F(y - cy)
    e = abs(F(F(math.sqrt(F(F(ox * ox) + F(oy * oy)))) - radius))
    if e > band:
        return None
    u = F(F(col) / F(40))
    a = turns(F(F(row) / F(25)))
    theta = F(F(twist * u) + F(a + rotation))
    w = F(u - travel)
    if w < 0:
        w = F(w + F(1))
    divisor = F(F(F(w - F(0.1)) * depth) + F(1))
    ww = F(w * w)
    px = F(F(F(F(cosf(theta) * radius) + F(F(curve[0]) * ww)) / divisor) + cx)
    py = F(F(F(F(sinf(theta) * radius) + F(F(curve[1]) * ww)) / divisor) + cy)
    k = min(F(F(band - e) * F(0.5)), F(1))
    keep = F(F(1) - k)
    return (F(F(x * keep) + F(px * k)), F(F(y * keep) + F(py * k)), F(F(F(0) * keep) + F(F(F(1) - w) * k)))


def bar_point(col, row, swing_phase=0, roll=F(4.0840702), twist_density=0, entry=F(11.5), swing=F(10),
              bar_radius=F(1), wobble_phase=0, wobble_step=F(0.62831855), wobble_amplitude=0):
    b, r = row // 5, row % 5
    e = F(F(swing_phase) - turns(F(F(b) / F(10))))
    f = F(F(F(float(e) / TWO_PI) - F(0.75)) * F(4))
    if f < 0:
        f, h = F(0), F(1)
    elif f > 1:
        f, h = F(1), F(0)
    else:
        h = F(F(1) - f)
    theta = F(F(turns(F(F(r) / F(5))) + F(roll)) + F(F(twist_density) * F(col)))
    phi = F(F(wobble_step * F(b)) + F(wobble_phase))
    x = F(F(F(col) + F(0.5)) + F(F(wobble_amplitude) * sinf(phi)))
    y = F(F(F(F(F(f * swing) + F(h * entry)) * cosf(e)) + F(12.5)) + F(bar_radius * sinf(theta)))
    z = F(F(F(0.1) * cosf(theta)) + F(F(3) - F(F(b) / F(5))))
    return x, y, z


def show(label, values):
    print(label, ", ".join(f"{float(v):.9g}" for v in values))


show("sphere r4 col21 row12", sphere_cell(21, 12, 4))
show("sphere r4 col27 row12", sphere_cell(27, 12, 4))
show("sphere r4 centre.x 2 col39 row12", sphere_cell(39, 12, 4, center=(2, 12.5)))
show("vortex band3 col20 row0", vortex_cell(20, 0, band=3))
show("vortex radius3 band3 col20 row12", vortex_cell(20, 12, radius=3, band=3))
show("bars col0 row0", bar_point(0, 0))
show("bars col0 row4", bar_point(0, 4))
