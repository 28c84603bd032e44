#!/usr/bin/env python3
"""Checks data/petscii.png against data/petscii-glyphs.txt pixel for pixel.

The atlas is decoded by ImageMagick, not by the script that drew it. Code c sits in the
10 x 10 slot at column c % 16 and row c // 16 from the top, its 8 x 8 design a pixel in from
the slot's edges; an ink pixel is opaque white, every other pixel fully transparent. Prints "ok" or the first differing pixels, and exits non-zero on those.
    atlas_reference.py <design file> <atlas>
"""
import subprocess
import sys


def designs(path):
    glyphs = {}
    lines = open(path).read().split('\n')
    for index, line in enumerate(lines):
        if line.startswith('code '):
            glyphs[int(line.split()[1])] = lines[index + 1:index + 9]
    return glyphs


def main():
    design_path, atlas_path = sys.argv[1:3]
    raw = subprocess.run(['convert', atlas_path, '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    size = subprocess.run(['identify', '-format', '%w %h', atlas_path], check=True, capture_output=True,
                          text=True).stdout.split()
    if size != ['160', '160'] or len(raw) != 160 * 160 * 4:
        print('atlas size %s, %d bytes' % (size, len(raw)))
        return 1
    glyphs = designs(design_path)
    if sorted(glyphs) != list(range(256)):
        print('designs cover %d codes' % len(glyphs))
        return 1
    wrong = []
    for code, rows in glyphs.items():
        for y in range(-1, 9):
            for x in range(-1, 9):
                px = code % 16 * 10 + 1 + x
                py = code // 16 * 10 + 1 + y
                pixel = tuple(raw[(py * 160 + px) * 4:(py * 160 + px) * 4 + 4])
                ink = 0 <= x < 8 and 0 <= y < 8 and rows[y][x] == '#'
                want = (255, 255, 255, 255) if ink else (0, 0, 0, 0)
                if pixel != want:
                    wrong.append('code %d (%d, %d): %s, want %s' % (code, x, y, pixel, want))
    if wrong:
        print('\n'.join(wrong[:10]))
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
