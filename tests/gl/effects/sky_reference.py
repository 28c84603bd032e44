#!/usr/bin/env python3
"""Expected sun transmittances of the sky test, from a plain transcription of the
atmosphere's path integration in double precision.

Without arguments it prints C++ table rows: view height, direction towards the sun, red,
green, blue. Run it after changing a case and paste the rows into
tests/gl/effects/sky_test.cpp.

"transmittance W H" and "distant W H": the lookup and the panorama passes of W x H
texels, as the shader integrates the path, with numpy in single precision (see
print_pass for the output).
"""
import math
import sys

import numpy as np

EARTH = dict(
    rayleigh_scatter=(5.802e-6, 1.3558e-5, 3.31e-5),
    mie_scatter=(3.996e-6,) * 3,
    mie_absorb=(4.4e-6,) * 3,
    ozone_absorb=(6.5e-7, 1.881e-6, 8.5e-8),
    rayleigh_density_decay=-8000.0,
    mie_density_decay=-1200.0,
    ozone_band_center=25000.0,
    ozone_band_extent=15000.0,
    atmosphere_thickness=100000.0,
    planet_radius=6360000.0,
)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def first_hit(o, n, radius):
    """Distance along the unit direction n from o to the sphere around the origin, the
    nearer crossing not behind o, or None."""
    b = dot(o, n)
    c = [oi - b * ni for oi, ni in zip(o, n)]
    q = radius * radius - dot(c, c)
    if q < 0:
        return None
    for t in (-math.sqrt(q) - b, math.sqrt(q) - b):
        if t >= 0:
            return t
    return None


def transmittance(p, view_height, d):
    r = p["planet_radius"]
    length = math.sqrt(dot(d, d))
    n = [x / length for x in d]
    o = (0.0, 0.0, r + view_height)
    if first_hit(o, n, r) is not None:
        return (0.0, 0.0, 0.0)
    path = first_hit(o, n, r + p["atmosphere_thickness"])
    if path is None:
        return (1.0, 1.0, 1.0)
    samples = 50
    ds = path / samples
    depth = [0.0, 0.0, 0.0]
    for i in range(samples):
        pos = [oi + ni * ds * i for oi, ni in zip(o, n)]
        h = math.sqrt(dot(pos, pos)) - r
        rayleigh = math.exp(h / p["rayleigh_density_decay"])
        mie = math.exp(h / p["mie_density_decay"])
        ozone = max(0.0, 1 - abs(h - p["ozone_band_center"]) / p["ozone_band_extent"])
        for c in range(3):
            e = (p["rayleigh_scatter"][c] * rayleigh + (p["mie_scatter"][c] + p["mie_absorb"][c]) * mie
                 + p["ozone_absorb"][c] * ozone)
            depth[c] += e * ds
    return tuple(math.exp(-x) for x in depth)


# The shader's path integration in single precision, for the passes drawn alone: a small
# planet, so that single precision keeps its heights, and a transmittance lookup of one
# texel, so that where it is read does not matter.
f32 = np.float32
PI = f32(3.14159265358979)
SMALL = dict(
    rayleigh_scatter=(0.02, 0.04, 0.08),
    mie_scatter=(0.01, 0.01, 0.01),
    mie_absorb=(0.005, 0.005, 0.005),
    ozone_absorb=(0.002, 0.006, 0.001),
    rayleigh_density_decay=-2.0,
    mie_density_decay=-0.75,
    ozone_band_center=5.0,
    ozone_band_extent=2.5,
    planet_radius=100.0,
    atmosphere_thickness=10.0,
    ground_albedo=(0.3, 0.2, 0.1),
)
N_STEPS = 20
VIEW_HEIGHT = 0.5
LIGHT_DIR = (0.6, 0.0, 0.8)
LOOKUP = (0.75, 0.5, 0.25)
MIE_ASYMMETRY = f32(0.8)


def vec(values):
    return np.array(values, dtype=f32)


def ray_sphere_intersect(start, direction, center, radius):
    t = f32(np.dot(center - start, direction))
    nearest = start + t * direction - center
    d2 = f32(np.dot(nearest, nearest))
    if d2 > radius * radius:
        return f32(-1)
    return f32(t - np.sqrt(radius * radius - d2) * np.sign(radius))


def raymarch_path(p, start_height, look):
    light = vec(LIGHT_DIR)
    c = f32(np.dot(look, light))
    r_phase = f32(3) * (f32(1) + c * c) / (f32(16) * PI)
    g = MIE_ASYMMETRY
    m_phase = (f32(3) / (f32(8) * PI) * ((f32(1) - g * g) * (f32(1) + c * c))
               / ((f32(2) + g * g) * np.power(f32(1) + g * g - f32(2) * g * c, f32(1.5))))
    radius = f32(p["planet_radius"])
    thickness = f32(p["atmosphere_thickness"])
    center = vec((0, 0, -radius))
    pos = vec((0, 0, start_height))
    luminance = vec((0, 0, 0))
    extinction = vec((0, 0, 0))
    ground_t = ray_sphere_intersect(pos, look, center, radius)
    space_t = ray_sphere_intersect(pos, look, center, -(radius + thickness))
    step = f32((ground_t if ground_t > 0 else space_t) / f32(N_STEPS))
    for i in range(N_STEPS + 1):
        r = pos - center
        height = f32(np.sqrt(np.dot(r, r)))
        light_z = f32(np.dot(r / height, light))
        height = f32(height - radius)
        rayleigh = np.exp(height / f32(p["rayleigh_density_decay"]))
        mie = np.exp(height / f32(p["mie_density_decay"]))
        ozone = max(f32(1) - abs(height - f32(p["ozone_band_center"])) / f32(p["ozone_band_extent"]), f32(0))
        rayleigh_scatter = vec(p["rayleigh_scatter"]) * rayleigh
        mie_scatter = vec(p["mie_scatter"]) * mie
        total = rayleigh_scatter + mie_scatter + vec(p["mie_absorb"]) * mie + vec(p["ozone_absorb"]) * f32(ozone)
        transmittance = np.exp(-extinction)
        if ray_sphere_intersect(pos, light, center, radius) < 0:
            scattered = (rayleigh_scatter * r_phase + mie_scatter * m_phase) * step
            if i == N_STEPS and ground_t > 0 and light_z > 0:
                scattered = scattered + vec(p["ground_albedo"]) * light_z / PI
            luminance = luminance + transmittance * vec(LOOKUP) * scattered
        extinction = extinction + total * step
        pos = pos + look * step
    return extinction, luminance


def texcoords(w, h):
    for y in range(h):
        for x in range(w):
            yield (f32(x) + f32(0.5)) / f32(w), (f32(y) + f32(0.5)) / f32(h)


def transmittance_texels(w, h):
    for u, v in texcoords(w, h):
        look = vec((np.sqrt(f32(1) - v * v), 0, v))
        depth, _ = raymarch_path(SMALL, u * u * f32(SMALL["atmosphere_thickness"]), look)
        yield np.exp(-depth)


def distant_texels(w, h):
    for u, v in texcoords(w, h):
        azimuth = u * f32(2) * PI
        z = v * f32(2) - f32(1)
        r = np.sqrt(f32(1) - z * z)
        look = vec((np.cos(azimuth) * r, np.sin(azimuth) * r, z))
        yield raymarch_path(SMALL, f32(VIEW_HEIGHT), look)[1]


def print_pass(texels):
    """The uniforms of the pass, "float <name> <values>" or "int <name> <value>", then the
    texels' red, green and blue, row by row from the bottom."""
    for name in ("rayleigh_scatter", "mie_scatter", "mie_absorb", "ozone_absorb"):
        print("float events.%s %r %r %r" % ((name,) + SMALL[name]))
    for name, value in SMALL.items():
        if not isinstance(value, tuple):
            print("float %s %r" % (name, value))
    print("float ground_albedo %r %r %r" % SMALL["ground_albedo"])
    print("float view_height %r" % VIEW_HEIGHT)
    print("float light_dir %r %r %r" % LIGHT_DIR)
    print("float lookup %r %r %r" % LOOKUP)
    print("int n_steps %d" % N_STEPS)
    for t in texels:
        print("texel %r %r %r" % tuple(float(c) for c in t))


if len(sys.argv) > 1:
    w, h = int(sys.argv[2]), int(sys.argv[3])
    print_pass((transmittance_texels if sys.argv[1] == "transmittance" else distant_texels)(w, h))
    sys.exit(0)


CASES = [
    (5.0, (0.0, 0.0, 1.0)),
    (5.0, (0.0, 0.0, 3.0)),
    (5.0, (0.6, 0.0, 0.8)),
    (5.0, (0.0, 1.0, 0.1)),
    (2000.0, (0.0, -3.0, 0.4)),
    (5.0, (1.0, 0.0, 0.0)),
    (5.0, (0.3, 0.4, -0.2)),
    (200000.0, (0.0, 0.0, 1.0)),
]

for height, d in CASES:
    t = transmittance(EARTH, height, d)
    print("    {%.1ff, {%.1ff, %.1ff, %.1ff}, %.7ff, %.7ff, %.7ff}," % ((height,) + d + t))
