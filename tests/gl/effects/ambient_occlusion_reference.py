#!/usr/bin/env python3
"""The ambient occlusion passes drawn alone, computed apart from the engine with numpy in
single precision, on a 16 x 16 depth buffer of steps.

The buffer holds four planes facing the camera, at eye depths 1.2, 3, 4 and 5 from the
left in bands of four columns, and one texel in front of the others. Seen through a
90-degree square view with clip 1 to 10 and the zero-to-one depth range, the near band
puts the surface within the occlusion radius of the eye, so that points behind the eye
are projected; each step is an edge where the slope is taken on the flatter side; the
far bands occlude the sample points below a nearer step, and some pixels count no sample.

"occlude": the visibility per pixel. "combine": the darkened picture, from the same
depths, a picture of colours and an 8 x 8 visibility picture. Output: "matrix <name>"
with 16 floats in column order, "float <name> <values>", "int <name> <value>", then the
inputs "depth <16 x 16 values>", "color <r g b a>..." and "visibility <64 values>", and
the expected texels "texel <values>", all row by row from the bottom.

The script refuses (exit status 1) a case whose result would hang on a rounding: a
texel read at its edge, or a comparison whose sides are nearly equal.
"""
import sys

import numpy as np

f32 = np.float32
SIZE = 16
NEAR, FAR = 1.0, 10.0
RADIUS = f32(1.5)
DARKNESS = f32(0.75)
EDGE_DEPTH_THRESHOLD = f32(0.5)
# Half-float exact: the spin (0.75, 0.5, -0.5) of the kernel.
ROTATE = (0.875, 0.75, 0.25, 1.0)
# Leaning left, so that pixels beside a nearer step lose every sample; all above the
# surface but the first, which the surface hides wherever it counts.
SAMPLE_POINTS = [
    (0.2, -0.95, -0.3), (-0.2, -0.6, 0.5), (0.3, -0.3, 0.8), (0.0, -0.9, 0.2),
    (-0.4, -0.2, 0.6), (0.2, -0.7, 0.9), (-0.1, -0.5, 0.1), (0.35, -0.25, 0.45),
]
MARGIN = 1e-4
# Off while the variants of the formulas run, which only need to differ somewhere.
strict = True


def refuse(what):
    if not strict:
        return
    sys.stderr.write("ambiguous case: %s\n" % what)
    sys.exit(1)


def projection():
    """Eye to clip; clip depth 0 at the near plane and 1 at the far plane."""
    p = np.zeros((4, 4))
    p[0, 0] = p[1, 1] = 1.0
    p[2, 2] = FAR / (NEAR - FAR)
    p[2, 3] = NEAR * FAR / (NEAR - FAR)
    p[3, 2] = -1.0
    return p.astype(f32), np.linalg.inv(p).astype(f32)


CLIP_EYE, EYE_CLIP = projection()


def eye_depths():
    z = np.empty((SIZE, SIZE), dtype=f32)
    for x in range(SIZE):
        z[:, x] = (1.2, 3.0, 4.0, 5.0)[x // 4]
    z[12, 13] = 2.0
    return z


def depth_of(eye_z):
    """Buffer depth of an eye distance: (clip_eye * (0, 0, -d, 1)).z / w."""
    return f32(FAR / (FAR - NEAR) * (1 - NEAR / float(eye_z)))


DEPTH = np.vectorize(depth_of, otypes=[f32])(eye_depths())


def nearest(picture, tc, size):
    """The texel at texture coordinate tc, clamped to the edge; a coordinate near the edge
    between texels that differ is refused, unless exactly on it (the centre of the
    picture, where a point behind the eye reads)."""
    candidates = []
    for c in tc:
        u = float(c) * size if np.isfinite(c) else 0.0
        i = int(np.floor(u))
        near = {i}
        if 0 < u - i < MARGIN:
            near.add(i - 1)
        if u - i > 1 - MARGIN:
            near.add(i + 1)
        candidates.append([min(max(k, 0), size - 1) for k in sorted(near, key=lambda k: k != i)])
    values = {float(picture[y, x]) for x in candidates[0] for y in candidates[1]}
    if len(values) > 1:
        refuse("texel edge at %s" % (tc,))
    return picture[candidates[1][0], candidates[0][0]]


def mul(m, v):
    return (m.astype(f32) @ np.asarray(v, dtype=f32)).astype(f32)


def project(p, behind_eye_guard=True):
    if behind_eye_guard and p[2] >= 0:
        return np.array((0, 0, -1), dtype=f32)
    q = mul(CLIP_EYE, (p[0], p[1], p[2], 1))
    # Without the guard a point in the eye's plane divides by zero.
    with np.errstate(divide="ignore", invalid="ignore"):
        return (q[:3] / q[3]).astype(f32)


def unproject(p):
    q = mul(EYE_CLIP, (p[0], p[1], p[2], 1))
    return (q[:3] / q[3]).astype(f32)


def fragment_position(tc):
    d = nearest(DEPTH, tc, SIZE)
    return unproject((tc[0] * f32(2) - f32(1), tc[1] * f32(2) - f32(1), d))


def slope(a, x, b, flatter_side=True):
    d1 = abs(x[2] - a[2])
    d2 = abs(b[2] - x[2])
    if flatter_side and d1 > f32(2) * d2:
        return b - x
    if flatter_side and d2 > f32(2) * d1:
        return x - a
    return b - a


def normalize(v):
    return (v / np.sqrt(np.dot(v, v))).astype(f32)


def texcoord(x, y, size):
    return np.array(((x + 0.5) / size, (y + 0.5) / size), dtype=f32)


def check_apart(a, b, what):
    if abs(float(a) - float(b)) < MARGIN * 1e-2:
        refuse(what)


def occlude_pixel(x, y, flatter_side=True, behind_eye_guard=True):
    tc = texcoord(x, y, SIZE)
    step = f32(1) / f32(SIZE)
    centre = fragment_position(tc)
    left = fragment_position(tc - np.array((step, 0), dtype=f32))
    right = fragment_position(tc + np.array((step, 0), dtype=f32))
    bottom = fragment_position(tc - np.array((0, step), dtype=f32))
    top = fragment_position(tc + np.array((0, step), dtype=f32))
    normal = normalize(np.cross(slope(left, centre, right, flatter_side), slope(bottom, centre, top, flatter_side)))
    if abs(normal[0]) > abs(normal[1]):
        tangent = np.array((-normal[2], 0, normal[0]), dtype=f32)
    else:
        tangent = np.array((0, -normal[2], normal[1]), dtype=f32)
    binormal = np.cross(normal, tangent).astype(f32)
    rv = np.array(ROTATE[:3], dtype=f32) * f32(2) - f32(1)
    spin = np.array([[rv[0], rv[2], 0], [rv[1], rv[0], 0], [0, 0, 1]], dtype=f32)
    frame = np.stack([tangent, binormal, normal], axis=1).astype(f32)
    transform = (frame @ spin * RADIUS).astype(f32)
    min_depth = project((centre[0], centre[1], centre[2] + RADIUS), behind_eye_guard)[2]
    counted = occluded = 0
    for point in SAMPLE_POINTS:
        s = project(centre + mul(transform, point), behind_eye_guard)
        d = nearest(DEPTH, s[:2] * f32(0.5) + f32(0.5), SIZE)
        check_apart(d, min_depth, "minimum depth at %d, %d" % (x, y))
        if d >= min_depth:
            counted += 1
            check_apart(d, s[2], "sample depth at %d, %d" % (x, y))
            if d < s[2]:
                occluded += 1
    visibility = f32(1) - f32(occluded) / f32(counted) if counted else f32(1)
    return visibility, counted, occluded, min_depth


def colors():
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    rgba = np.stack([(x + 1) / 16.0, (y + 1) / 16.0, ((x + y) % 4 + 1) / 4.0, (x % 3 + 1) / 4.0], axis=-1)
    return rgba.astype(np.float16).astype(f32)


def visibilities():
    y, x = np.mgrid[0:SIZE // 2, 0:SIZE // 2]
    return (((x * 3 + y * 5) % 9) / 8.0).astype(f32)


def combine_pixel(x, y, rgba, vis):
    tc = texcoord(x, y, SIZE)
    vertex = tc * f32(2) - f32(1)
    centre = unproject((vertex[0], vertex[1], nearest(DEPTH, tc, SIZE)))
    step = f32(1) / f32(SIZE // 2)
    total = f32(0)
    count = f32(0)
    for i in range(4):
        for j in range(4):
            offset = np.array((i, j), dtype=f32) - f32(1.5)
            t = tc + offset * step
            o = nearest(vis, t, SIZE // 2)
            d = nearest(DEPTH, t, SIZE)
            rng = RADIUS * f32(np.sqrt(np.dot(offset, offset))) * EDGE_DEPTH_THRESHOLD
            low = project((centre[0], centre[1], centre[2] + rng))[2]
            high = project((centre[0], centre[1], centre[2] - rng))[2]
            check_apart(d, low, "lower bound at %d, %d" % (x, y))
            check_apart(d, high, "upper bound at %d, %d" % (x, y))
            if low <= d <= high:
                total += o
                count += f32(1)
    visibility = min(total / count, f32(1)) if count else f32(1)
    src = rgba[y, x]
    factor = f32(1) + (visibility - f32(1)) * DARKNESS
    return np.array((*(src[:3] * factor), src[3]), dtype=f32), count


def print_common():
    for name, m in (("clip_eye_matrix", CLIP_EYE), ("eye_clip_matrix", EYE_CLIP)):
        print("matrix", name, " ".join(repr(float(v)) for v in m.T.reshape(-1)))
    print("float occlusion_radius", repr(float(RADIUS)))
    print("float darkness", repr(float(DARKNESS)))
    print("float edge_depth_threshold", repr(float(EDGE_DEPTH_THRESHOLD)))
    print("int n_samples", len(SAMPLE_POINTS))
    print("float sample_points", " ".join(repr(float(f32(c))) for p in SAMPLE_POINTS for c in p))
    print("float rotate", " ".join(repr(v) for v in ROTATE))
    print("depth", " ".join(repr(float(v)) for v in DEPTH.reshape(-1)))


def occlude():
    print_common()
    results = [[occlude_pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    # The case must reach every branch, and the side of the slope must matter.
    flat = [r for row in results for r in row]
    if not any(r[1] == 0 for r in flat):
        refuse("no pixel without a counted sample")
    if not any(r[2] > 0 for r in flat):
        refuse("no occluded sample")
    if not any(r[3] == -1 for r in flat):
        refuse("no surface within the radius of the eye")
    global strict
    strict = False
    for variant, what in (({"flatter_side": False}, "side of the slope"),
                          ({"behind_eye_guard": False}, "projection behind the eye")):
        if all(occlude_pixel(x, y, **variant)[0] == results[y][x][0] for y in range(SIZE) for x in range(SIZE)):
            strict = True
            refuse("the %s changes nothing" % what)
    for row in results:
        print("texel", " ".join(repr(float(r[0])) for r in row))


def combine():
    print_common()
    rgba = colors()
    vis = visibilities()
    print("color", " ".join(repr(float(v)) for v in rgba.reshape(-1)))
    print("visibility", " ".join(repr(float(v)) for v in vis.reshape(-1)))
    counts = []
    for y in range(SIZE):
        for x in range(SIZE):
            out, count = combine_pixel(x, y, rgba, vis)
            counts.append(count)
            print("texel", " ".join(repr(float(v)) for v in out))
    if 0 not in counts or 16 not in counts or all(c in (0, 16) for c in counts):
        refuse("the neighbours counted do not vary")


{"occlude": occlude, "combine": combine}[sys.argv[1]]()
