#!/usr/bin/env python3
"""Expected sun transmittances of the sky test, from a plain transcription of the
atmosphere's path integration in double precision.

Prints C++ table rows: view height, direction towards the sun, red, green, blue. Run it
after changing a case and paste the rows into tests/gl/effects/sky_test.cpp.
"""
import math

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
