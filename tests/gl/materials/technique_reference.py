#!/usr/bin/env python3
"""Names the technique tests expect, computed apart from the code under test: material
program variants (64-bit FNV-1a of the module name, then each flag's name and 32-bit
little-endian value in key order) and the tags of pass names (32-bit FNV-1a)."""


def fnv1a(data, bits):
    if bits == 64:
        h, prime, mask = 0xcbf29ce484222325, 0x100000001b3, (1 << 64) - 1
    else:
        h, prime, mask = 2166136261, 16777619, (1 << 32) - 1
    for byte in data:
        h = ((h ^ byte) * prime) & mask
    return h


def variant(module, flags):
    data = module.encode()
    for key in sorted(flags):
        data += key.encode() + flags[key].to_bytes(4, 'little', signed=True)
    return '_material_%016x.shader' % fnv1a(data, 64)


if __name__ == '__main__':
    unlit = {'use_texture': 0, 'use_vertex_color': 0}
    print('unlit', variant('unlit.glsl', unlit))
    print('unlit shadows', variant('unlit.glsl', dict(unlit, use_shadow_map=1)))
    print('unlit textured shadows', variant('unlit.glsl', dict(unlit, use_texture=1, use_shadow_map=1)))
    print('unlit ibl instancing', variant('unlit.glsl', dict(unlit, use_image_based_lighting=1, use_instancing=1)))
    for name in ['shadow', 'main', 'glow']:
        print('tag', name, fnv1a(name.encode(), 32))
