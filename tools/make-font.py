#!/usr/bin/env python3
"""Draws the atlas and writes the font of the production's 8 x 8 characters.

Reads data/petscii-glyphs.txt and writes data/petscii.png (a 160 x 160 RGBA atlas of 16 x 16
slots of 10 x 10 pixels, code c in the slot at column c % 16 and row c // 16 from the top,
its 8 x 8 design inside a transparent pixel all round, ink white and opaque, the rest
transparent) and data/petscii.font (every code a glyph one unit square on the baseline,
textured with its design). The padding keeps filtering at a glyph's edge off the next
glyph's ink.
    tools/make-font.py [design file] [output directory]
"""
import os
import struct
import sys
import zlib

CELL = 8
SLOT = 10
COLUMNS = 16
SIZE = SLOT * COLUMNS


def read_designs(path):
    glyphs = {}
    with open(path) as f:
        lines = [line.rstrip('\n') for line in f]
    index = 0
    while index < len(lines):
        line = lines[index]
        if not line or line.startswith('#'):
            index += 1
            continue
        words = line.split()
        if len(words) != 2 or words[0] != 'code':
            sys.exit('%s:%d: expected "code N", got %r' % (path, index + 1, line))
        code = int(words[1])
        rows = lines[index + 1:index + 1 + CELL]
        for offset, row in enumerate(rows):
            if len(row) != CELL or set(row) - set('.#'):
                sys.exit('%s:%d: a row is eight of "." and "#", got %r' % (path, index + 2 + offset, row))
        if len(rows) != CELL:
            sys.exit('%s:%d: code %d has fewer than eight rows' % (path, index + 1, code))
        if code in glyphs or not 0 <= code < 256:
            sys.exit('%s:%d: code %d again or out of range' % (path, index + 1, code))
        glyphs[code] = rows
        index += 1 + CELL
    if sorted(glyphs) != list(range(256)):
        sys.exit('%s: codes missing: %s' % (path, sorted(set(range(256)) - set(glyphs))))
    return glyphs


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\0' + bytes(row) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def atlas_rows(glyphs):
    rows = [[0] * (SIZE * 4) for _ in range(SIZE)]
    for code, design in glyphs.items():
        left = code % COLUMNS * SLOT + 1
        top = code // COLUMNS * SLOT + 1
        for y, row in enumerate(design):
            for x, pixel in enumerate(row):
                if pixel == '#':
                    rows[top + y][(left + x) * 4:(left + x) * 4 + 4] = [255, 255, 255, 255]
    return rows


def font_text():
    lines = ['// Made by tools/make-font.py from petscii-glyphs.txt: each glyph one unit square on the',
             '// baseline, its design in its slot of the 16 x 16 atlas.',
             'native_size 8;', 'ascent 1;', 'descent 0;', 'cap_height 0.875;', 'x_height 0.625;',
             'texture "petscii.png";']
    for code in range(256):
        s1 = (code % COLUMNS * SLOT + 1) / SIZE
        t2 = 1 - (code // COLUMNS * SLOT + 1) / SIZE
        lines.append('glyph %d { texcoords %g %g %g %g; size 1 1; offset 0 0; advance 1; };' %
                     (code, s1, t2 - CELL / SIZE, s1 + CELL / SIZE, t2))
    return '\n'.join(lines) + '\n'


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    design = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'data', 'petscii-glyphs.txt')
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'data')
    glyphs = read_designs(design)
    with open(os.path.join(out, 'petscii.png'), 'wb') as f:
        f.write(png(SIZE, SIZE, atlas_rows(glyphs)))
    with open(os.path.join(out, 'petscii.font'), 'w') as f:
        f.write(font_text())


if __name__ == '__main__':
    main()
