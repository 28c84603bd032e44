#!/usr/bin/env python3
"""Scenes for the material modules' pixel tests and what each pixel must show, from the
modules' formulas in numpy float32, apart from the shaders.

Usage: material_module_reference.py CASE [ARG...]. Prints the scene, a line each:
  uniform NAME v...    a value of the default block (matrices column by column)
  block NAME v...      a member of a uniform block, by its name in the program
  iblock NAME v...     an integer member of a uniform block
  attrib LOCATION v... the current value of a vertex input no array feeds
  texture NAME W H v.. an RGBA float 2D texture of nearest filtering, rows from the bottom
  cube NAME v...       a 1 x 1 RGB float cube map, faces in GL's order
  depth NAME W H v...  a depth texture comparing with less-or-equal, nearest filtering
  enable CAPABILITY    a GL capability switched on for the draw
then "expect r g b a" for each of the 8 x 8 pixels, rows from the bottom. A full-screen
triangle covers the pixels; p is a pixel centre's (x, y) in -1..1, its texture
coordinate (p + 1) / 2.
"""
import sys

import numpy as np

f32 = np.float32
SIZE = 8
IDENTITY4 = np.identity(4, dtype=f32)
IDENTITY3 = np.identity(3, dtype=f32)


def centres():
    c = (np.arange(SIZE, dtype=f32) + f32(0.5)) / f32(SIZE) * f32(2) - f32(1)
    return [(c[i], c[j]) for j in range(SIZE) for i in range(SIZE)]


def vec(*v):
    return np.array(v, dtype=f32)


def normalize(v):
    return v / np.sqrt(np.dot(v, v), dtype=f32)


def emit(kind, name, values):
    flat = np.asarray(values, dtype=f32).reshape(-1) if kind != "iblock" else np.asarray(values).reshape(-1)
    print(kind, name, " ".join(repr(float(x)) if kind != "iblock" else str(int(x)) for x in flat))


def columns(matrix):
    return np.asarray(matrix, dtype=f32).T.reshape(-1)


# Lights: position, colour, type, attenuation. Light 1 is of type 0 and must not shine.
LIGHTS = [
    (vec(0.6, -1.0, 1.6, 0.0), vec(0.9, 0.8, 0.7), 1, vec(0.5, 0.2, 0.1)),
    (vec(0.0, 0.0, 1.0, 0.0), vec(5.0, 5.0, 5.0), 0, vec(1.0, 0.0, 0.0)),
    (vec(0.4, 0.7, 1.2, 1.0), vec(0.9, 0.6, 0.3), 2, vec(1.0, 0.3, 0.05)),
    (vec(0.0, 1.0, 0.0, 0.0), vec(3.0, 0.0, 0.0), 0, vec(1.0, 0.0, 0.0)),
    (vec(1.0, 0.0, 0.0, 0.0), vec(0.0, 3.0, 0.0), 0, vec(1.0, 0.0, 0.0)),
    (vec(0.0, 0.0, 1.0, 1.0), vec(0.0, 0.0, 3.0), 0, vec(1.0, 0.0, 0.0)),
]
AMBIENT = vec(0.2, 0.25, 0.3, 1.0)


def emit_lighting(ambient=AMBIENT, fog_color=vec(0, 0, 0, 1), fog_density=0.0):
    for i, (position, color, kind, attenuation) in enumerate(LIGHTS):
        emit("block", "light_sources[%d].position" % i, position)
        emit("block", "light_sources[%d].color" % i, color)
        emit("iblock", "light_sources[%d].type" % i, [kind])
        emit("block", "light_sources[%d].attenuation" % i, attenuation)
    emit("block", "ambient_color", ambient)
    emit("block", "fog_color", fog_color)
    emit("block", "fog_density", [fog_density])


def emit_camera(eye_world=IDENTITY4, clip_eye=IDENTITY4):
    emit("uniform", "world_obj_matrix", columns(IDENTITY4))
    emit("uniform", "world_obj_normal_matrix", columns(IDENTITY3))
    emit("block", "eye_world_matrix", columns(eye_world))
    emit("block", "world_eye_matrix", columns(IDENTITY4))
    emit("block", "clip_eye_matrix", columns(clip_eye))
    emit("block", "eye_clip_matrix", columns(IDENTITY4))


def incoming_light(index, world_pos):
    position, color, _, attenuation = LIGHTS[index]
    rel = position[:3] - world_pos * position[3]
    d = np.sqrt(np.dot(rel, rel), dtype=f32)
    factor = f32(1) / np.dot(vec(1, d, d * d), attenuation)
    return rel / d, color * factor


def expect(pixels):
    for rgba in pixels:
        print("expect", " ".join("%.7f" % c for c in rgba))


def case_incoming(index, part):
    """get_incoming_light at world (2 p, 0.5): its direction or its colour."""
    emit_lighting()
    emit("uniform", "light_index", [int(index)])
    emit("uniform", "part", [1 if part == "color" else 0])
    result = []
    for x, y in centres():
        direction, color = incoming_light(int(index), vec(2 * x, 2 * y, 0.5))
        result.append((*(color if part == "color" else direction), 1.0))
    expect(result)


NORMAL = vec(0.3, 0.4, 0.866)
DIFFUSE = vec(0.8, 0.6, 0.4, 0.9)


def phong(diffuse):
    """Ambient times diffuse plus every shining light's diffuse term; no map, no specular."""
    n = normalize(NORMAL)
    result = []
    for x, y in centres():
        world = vec(x, y, 0.0)
        color = AMBIENT[:3] * diffuse[:3]
        for i, light in enumerate(LIGHTS):
            if light[2] != 0:
                direction, incoming = incoming_light(i, world)
                color = color + diffuse[:3] * max(np.dot(direction, n), f32(0)) * incoming
        result.append((*color, diffuse[3]))
    return result


def emit_phong_scene():
    emit_camera()
    emit_lighting()
    emit("attrib", "2", [*NORMAL, 1.0])
    emit("block", "basic_material.diffuse", DIFFUSE)
    emit("block", "basic_material.specular", vec(1, 1, 1, 1))
    emit("block", "basic_material.emission", vec(0.5, 0.5, 0.5, 1))
    emit("block", "basic_material.shininess", [8.0])
    emit("block", "basic_material.reflectivity", [0.5])
    emit("block", "alpha_cutoff.cutoff", [0.0])
    emit("block", "alpha_cutoff.feather", [1.0])


def case_phong():
    emit_phong_scene()
    expect(phong(DIFFUSE))


OVERRIDDEN_DIFFUSE = vec(0.1, 0.9, 0.5, 0.7)


def case_phong_override():
    emit_phong_scene()
    expect(phong(OVERRIDDEN_DIFFUSE))


UNLIT_COLOR = vec(0.9, 0.3, 0.2, 1.0)
FOG_COLOR = vec(0.2, 0.4, 0.6, 1.0)
FOG_DENSITY = f32(0.35)


def case_unlit_fog():
    """The eye's z runs from -3 - 1.5 x: negative in front of the camera."""
    eye_world = np.identity(4, dtype=f32)
    eye_world[2, 0] = -1.5
    eye_world[2, 3] = -3.0
    clip_eye = np.diag(vec(1, 1, 0, 1))
    emit_camera(eye_world, clip_eye)
    emit_lighting(fog_color=FOG_COLOR, fog_density=FOG_DENSITY)
    emit("block", "unlit_material.color", UNLIT_COLOR)
    emit("block", "alpha_cutoff.cutoff", [0.0])
    emit("block", "alpha_cutoff.feather", [1.0])
    result = []
    for x, y in centres():
        fog_coord = f32(-3.0) - f32(1.5) * x
        visibility = np.exp(fog_coord * FOG_DENSITY, dtype=f32)
        color = FOG_COLOR[:3] * (f32(1) - visibility) + UNLIT_COLOR[:3] * visibility
        result.append((*color, UNLIT_COLOR[3]))
    expect(result)


def smoothstep(edge0, edge1, x):
    t = min(max((x - edge0) / (edge1 - edge0), f32(0)), f32(1))
    return t * t * (f32(3) - f32(2) * t)


def case_alpha_cutoff():
    """Alpha 0.05 + 0.1 column from a texture, so that fwidth(alpha) is 0.1 everywhere:
    below the cutoff the pixel keeps the clear value -1, up to cutoff + feather 0.1 it
    is smoothed."""
    emit_camera()
    emit_lighting()
    color = vec(0.6, 0.7, 0.8, 1.0)
    cutoff, feather = f32(0.33), f32(1.5)
    alpha = [f32(0.05) + f32(0.1) * i for i in range(SIZE)]
    print("texture color_tex %d %d" % (SIZE, SIZE),
          " ".join("1.0 1.0 1.0 %r" % float(alpha[i]) for j in range(SIZE) for i in range(SIZE)))
    emit("block", "unlit_material.color", color)
    emit("block", "alpha_cutoff.cutoff", [cutoff])
    emit("block", "alpha_cutoff.feather", [feather])
    result = []
    for j in range(SIZE):
        for i in range(SIZE):
            if alpha[i] < cutoff:
                result.append((-1.0, -1.0, -1.0, -1.0))
            else:
                limit = min(cutoff + feather * f32(0.1), f32(1))
                result.append((*color[:3], smoothstep(cutoff, limit, alpha[i])))
    expect(result)


def case_instancing():
    """The three instance inputs are the world matrix's rows: the third puts z at
    0.5 x - 0.3 y - 2, which the fog shows; the object's matrix is the identity."""
    rows = [vec(1, 0, 0, 0), vec(0, 1, 0, 0), vec(0.5, -0.3, 0, -2.0)]
    emit_camera(IDENTITY4, np.diag(vec(1, 1, 0, 1)))
    emit_lighting(fog_color=FOG_COLOR, fog_density=FOG_DENSITY)
    for k, row in enumerate(rows):
        emit("attrib", str(13 + k), row)
    emit("block", "unlit_material.color", UNLIT_COLOR)
    emit("block", "alpha_cutoff.cutoff", [0.0])
    emit("block", "alpha_cutoff.feather", [1.0])
    result = []
    for x, y in centres():
        z = f32(0.5) * x - f32(0.3) * y - f32(2)
        visibility = np.exp(z * FOG_DENSITY, dtype=f32)
        result.append((*(FOG_COLOR[:3] * (f32(1) - visibility) + UNLIT_COLOR[:3] * visibility), UNLIT_COLOR[3]))
    expect(result)


PI = f32(3.1415926535897932)
BASE = vec(0.9, 0.5, 0.2)
LOOK = normalize(vec(0.3, -0.2, -1.0))
LIGHT = normalize(vec(-0.4, 0.5, 0.8))
# The lookup's four texels (scale, bias), nearest filtering: [row v][column u].
LOOKUP = [[vec(0.3, 0.1), vec(0.6, 0.05)], [vec(0.8, 0.02), vec(0.45, 0.2)]]


def ct_inputs(x, y):
    normal = normalize(vec(0.6 * x, 0.6 * y, 1.0))
    metalness = (x + f32(1)) * f32(0.5)
    roughness = (y + f32(1)) * f32(0.45) + f32(0.05)
    return normal, metalness, roughness


def fresnel_schlick(halfway, look, base, metalness):
    f0 = vec(0.04, 0.04, 0.04) * (f32(1) - metalness) + base * metalness
    weight = max(f32(1) - np.dot(halfway, look), f32(0)) ** 5
    return f0 * (f32(1) - weight) + weight


def one_light(normal, look, light, base, metalness, roughness):
    halfway = normalize(light - look)
    n = max(np.dot(normal, halfway), f32(0))
    a = roughness ** 4
    denom = n * n * (a - f32(1)) + f32(1)
    ndist = a / (PI * denom * denom)
    k = (roughness + f32(1)) ** 2 / f32(8)

    def schlick(v):
        nv = max(np.dot(normal, v), f32(0))
        return nv / (nv * (f32(1) - k) + k)

    geom = schlick(-look) * schlick(light)
    k_spec = fresnel_schlick(halfway, light, base, metalness)
    k_diff = (f32(1) - k_spec) * (f32(1) - metalness)
    denominator = max(f32(4) * max(np.dot(normal, -look), f32(0)) * max(np.dot(normal, light), f32(0)), f32(0.001))
    return max(np.dot(normal, light), f32(0)) * (k_diff * base / PI + k_spec * ndist * geom / denominator)


def lookup(roughness, cosine):
    u = min(int(roughness * 2), 1)
    v = min(int(cosine * 2), 1)
    return LOOKUP[v][u]


# Faces of the 1 x 1 cube maps in GL's order +x, -x, +y, -y, +z, -z.
ENVIRONMENT = [vec(1.0, 0.2, 0.1), vec(0.1, 1.0, 0.2), vec(0.2, 0.1, 1.0),
               vec(0.9, 0.9, 0.1), vec(0.1, 0.9, 0.9), vec(0.9, 0.1, 0.9)]
IRRADIANCE = [vec(0.5, 0.1, 0.1), vec(0.1, 0.5, 0.1), vec(0.1, 0.1, 0.5),
              vec(0.4, 0.4, 0.1), vec(0.1, 0.4, 0.4), vec(0.4, 0.1, 0.4)]


def cube_face(faces, direction):
    axis = int(np.argmax(np.abs(direction)))
    return faces[2 * axis + (0 if direction[axis] > 0 else 1)]


def environment(normal, look, base, metalness, roughness, image_based):
    f0 = vec(0.04, 0.04, 0.04) * (f32(1) - metalness) + base * metalness
    scale, bias = lookup(roughness, max(np.dot(normal, -look), f32(0)))
    k_spec = f0 * scale + bias
    k_diff = (f32(1) - k_spec) * (f32(1) - metalness)
    if image_based:
        reflected = look - f32(2) * np.dot(normal, look) * normal
        return k_diff * cube_face(IRRADIANCE, normal) * base + k_spec * cube_face(ENVIRONMENT, reflected)
    return (k_diff * base + k_spec) * AMBIENT[:3]


def case_cooktorrance(part):
    emit_camera()
    emit_lighting()
    texels = [(*LOOKUP[v][u], 0.0, 1.0) for v in range(2) for u in range(2)]
    print("texture fresnel_lookup 2 2", " ".join(repr(float(c)) for t in texels for c in t))
    print("cube environment_map", " ".join(repr(float(c)) for face in ENVIRONMENT for c in face))
    print("cube irradiance_map", " ".join(repr(float(c)) for face in IRRADIANCE for c in face))
    emit("block", "env_world_matrix", columns(IDENTITY4))
    emit("block", "world_env_matrix", columns(IDENTITY4))
    emit("block", "env_projection_matrix", columns(IDENTITY4))
    emit("block", "env_projection_inverse", columns(IDENTITY4))
    result = []
    for x, y in centres():
        normal, metalness, roughness = ct_inputs(x, y)
        if part == "direct":
            color = one_light(normal, LOOK, LIGHT, BASE, metalness, roughness)
        else:
            color = environment(normal, LOOK, BASE, metalness, roughness, part == "image_based")
        result.append((*color, 1.0))
    expect(result)


# Light 0 of type 1, light 1 of type 2 with its four views from matrix 4, light 2 of
# type 0: type, darkness, matrix index, region (offset, scale), bias.
SHADOWS = [
    (1, 0.7, 0, vec(0.25, 0.0, 0.5, 0.5), vec(0.01, 0.0)),
    (2, 0.5, 4, vec(0.5, 0.5, 0.5, 0.5), vec(0.02, 1.5)),
    (0, 0.9, 8, vec(0.0, 0.0, 1.0, 1.0), vec(0.0, 1.0)),
]
DEPTH = np.array([[0.15, 0.62, 0.33, 0.91], [0.48, 0.27, 0.84, 0.56],
                  [0.72, 0.39, 0.11, 0.68], [0.22, 0.95, 0.51, 0.36]], dtype=f32)


def shadow_matrices():
    m = np.zeros((24, 4, 4), dtype=f32)
    for i in range(24):
        m[i] = np.identity(4, dtype=f32)
    # Type 1: x and y across the unit square and beyond it at the left and right.
    m[0] = [[0.3, 0.02, 0.0, 0.513], [0.05, 0.27, 0.0, 0.507], [0.2, -0.15, 0.0, 0.5], [0, 0, 0, 1]]
    # Type 2: four views whose w wins in different parts of the picture.
    for k, (wx, wy) in enumerate([(0.4, 0.1), (-0.4, 0.2), (0.1, 0.5), (-0.2, -0.5)]):
        m[4 + k] = [[0.2 + 0.05 * k, 0.03, 0.0, 0.61 - 0.07 * k], [-0.04, 0.22, 0.0, 0.43 + 0.05 * k],
                    [0.1, 0.12 * k - 0.1, 0.0, 0.55], [wx, wy, 0.0, 1.3]]
    return m


def shadow_factor(index, world):
    kind, darkness, base, region, bias = SHADOWS[index]
    matrices = shadow_matrices()
    if kind == 1:
        coord = (matrices[base] @ world)[:3]
        coord[2] -= bias[0]
    elif kind == 2:
        best = matrices[base] @ world
        for k in range(1, 4):
            candidate = matrices[base + k] @ world
            if candidate[3] > best[3]:
                best = candidate
        coord = best[:3] / best[3]
        coord[2] = (coord[2] + bias[0]) / bias[1] - bias[0]
    else:
        return f32(1)
    if coord[0] < 0 or coord[0] > 1 or coord[1] < 0 or coord[1] > 1:
        return f32(1)
    uv = coord[:2] * region[2:] + region[:2]
    texel = uv * f32(4)
    assert np.all(np.abs(texel - np.round(texel)) > 1e-3), "on a texel edge"
    depth = DEPTH[min(int(texel[1]), 3), min(int(texel[0]), 3)]
    ref = min(coord[2], f32(1))
    assert abs(ref - depth) > 1e-4, "ref at the depth"
    lit = f32(1) if ref <= depth else f32(0)
    return f32(1) + (lit - f32(1)) * f32(darkness)


def case_shadow(index):
    """get_shadow_factor of a light at world (2 p, 0.5)."""
    for i, (kind, darkness, base, region, bias) in enumerate(SHADOWS):
        emit("iblock", "shadows[%d].type" % i, [kind])
        emit("block", "shadows[%d].darkness" % i, [darkness])
        emit("iblock", "shadows[%d].matrix_index" % i, [base])
        emit("block", "shadows[%d].region" % i, region)
        emit("block", "shadows[%d].bias" % i, bias)
    emit("block", "shd_world_matrix[0]", np.concatenate([columns(m) for m in shadow_matrices()]))
    print("depth shadow_map 4 4", " ".join(repr(float(d)) for d in DEPTH.reshape(-1)))
    emit("uniform", "shadow_index", [int(index)])
    expect((shadow_factor(int(index), vec(2 * x, 2 * y, 0.5, 1.0)), 0.0, 0.0, 1.0) for x, y in centres())


def case_thsm_clip():
    """The tetrahedral occluder at the eye's origin plane: a pixel stays where both clip
    distances, eye (p, 0) dotted with the face's two side normals, are 0 or more; the
    alpha map's alpha 1 passes the cutoff, so what stays is white."""
    emit_camera()
    print("enable 12288")
    print("enable 12289")
    print("texture alpha_map 1 1 1.0 1.0 1.0 1.0")
    emit("block", "alpha_cutoff", [0.5])
    planes = [vec(0.5, -0.288675, -0.816497), vec(-0.5, -0.288675, -0.816497)]
    result = []
    for x, y in centres():
        eye = vec(x, y, 0.0)
        kept = all(np.dot(eye, plane) >= 0 for plane in planes)
        result.append((1.0, 1.0, 1.0, 1.0) if kept else (-1.0, -1.0, -1.0, -1.0))
    expect(result)


def main():
    cases = {"thsm_clip": case_thsm_clip, "shadow": case_shadow, "alpha_cutoff": case_alpha_cutoff, "instancing": case_instancing, "incoming": case_incoming, "phong": case_phong, "phong_override": case_phong_override,
             "unlit_fog": case_unlit_fog, "cooktorrance": case_cooktorrance}
    cases[sys.argv[1]](*sys.argv[2:])


main()
