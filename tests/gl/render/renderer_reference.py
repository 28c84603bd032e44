#!/usr/bin/env python3
"""Expected normal matrices of the renderer test, computed with numpy.

Prints C++ table rows: a model matrix (16 floats column by column, a random upper-left
3x3 block and a random translation) and the inverse-transpose of its 3x3 block (9 floats
column by column). Run it after changing the cases and paste the rows into
tests/gl/render/renderer_uniforms_test.cpp.
"""
import numpy as np

rng = np.random.default_rng(54)


def floats(values):
    return ", ".join("%.9g" % np.float32(v) for v in values)


for _ in range(6):
    model = np.identity(4, dtype=np.float32)
    model[:3, :3] = rng.uniform(-3, 3, (3, 3)).astype(np.float32)
    model[:3, 3] = rng.uniform(-10, 10, 3).astype(np.float32)
    normal = np.linalg.inv(model[:3, :3].astype(np.float64)).T
    print("    {{%s},\n     {%s}}," % (floats(model.T.flatten()), floats(normal.T.flatten())))
