#!/usr/bin/env python3
"""The nearest and farthest z that the sphere, the vortex and the twister bars give a cell
with the values halvorin.demo drives them through, from the float32 model of the effects.
Prints "min max".
    depth_reach.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The model prints its own table when loaded; that is not ours to print.
with open(os.devnull, 'w') as quiet:
    saved, sys.stdout = sys.stdout, quiet
    from effects_reference import F, bar_point, sphere_cell, vortex_cell  # noqa: E402
    sys.stdout = saved


def main():
    zs = []
    # The sphere: radius from 35 down to 9 and back, a pulse of at most 1.5 / (1 - 0.5),
    # any rotation and any place of its centre on the screen.
    for radius in (9, 12, 20, 35):
        for pulse in (0, 3):
            for rotation in ((0, 0), (7.3, 3.1), (19.5, 12.0)):
                for center in ((20, 12.5), (6.5, 6.5), (33.5, 18.5)):
                    for row in range(25):
                        for col in range(40):
                            try:
                                zs.append(sphere_cell(col, row, radius, pulse, rotation, center)[2])
                            except ZeroDivisionError:
                                zs.append(1.0)  # the cell at the very centre, face on
    # The vortex: gather band 0 to 5, depth 0 to 3, travel and curve as the timeline sets.
    for band in (1, 2.5, 5):
        for depth in (0, 0.8, 3):
            for travel in (0, 0.3, 0.7):
                for row in range(25):
                    for col in range(40):
                        cell = vortex_cell(col, row, band=band, depth=depth, travel=travel, curve=(4, 2))
                        if cell:
                            zs.append(cell[2])
    # The bars: any roll and twist.
    for roll in (0, 1.1, 2.3, 4.0840702):
        for twist in (0, F(math.radians(12))):
            for row in range(25):
                for col in range(40):
                    zs.append(bar_point(col, row, roll=F(roll), twist_density=twist, wobble_amplitude=3)[2])
    print('%g %g' % (min(zs), max(zs)))


if __name__ == '__main__':
    main()
