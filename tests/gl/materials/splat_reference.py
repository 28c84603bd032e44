#!/usr/bin/env python3
"""The colour the splat module gives one sub-material under white ambient light and no
light source, in float32: its base colour times tint goes into the environment term with
the Fresnel lookup's scale and bias.

Arguments: base colour (4), tint (4), metalness, lookup scale, lookup bias. Prints r g b a.
"""
import sys

import numpy as np


def main():
    values = np.array([float(v) for v in sys.argv[1:12]], dtype=np.float32)
    base = values[0:4] * values[4:8]
    metalness, scale, bias = values[8], values[9], values[10]
    one = np.float32(1)
    f0 = np.float32(0.04) * (one - metalness) + base[:3] * metalness
    k_spec = f0 * scale + bias
    k_diff = (one - k_spec) * (one - metalness)
    ambient = np.ones(3, dtype=np.float32)
    color = (k_diff * base[:3] + k_spec) * ambient
    print(" ".join("%.7f" % c for c in (*color, base[3])))


main()
