#!/usr/bin/env python3
"""Writes data/halvorin.frames, the pictures of the timeline's "show_image" actions.

Each frame is a C byte array: a header "unsigned char frameNN[]={" with the number in
upper-case hex, 2 unused bytes, 1000 character codes and 1000 colours of the 40 x 25 cells
in reading order, each value a decimal number followed by a comma, and the line "};".
Frame 0 is the title and the last one the end text, both in large letters of two by two
blocks drawn from the font designs; the others come from the 20 x 12 pixel pictures in
tools/pictures/ (one character a pixel: "." blank, a hex digit a palette colour), each
pixel two cells wide and two tall, with a caption on the bottom row.
    tools/make-frames.py [output file]
"""
import os
import sys

COLUMNS, ROWS = 40, 25
BLANK, FULL = 32, 255
PAPER_INK = 14
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
PICTURES = ['heart.txt', 'computer.txt', 'sunset.txt']


def read_glyphs():
    lines = open(os.path.join(ROOT, 'data', 'petscii-glyphs.txt')).read().split('\n')
    return {int(line.split()[1]): lines[i + 1:i + 9] for i, line in enumerate(lines) if line.startswith('code ')}


def blank_frame():
    return [BLANK] * (COLUMNS * ROWS), [PAPER_INK] * (COLUMNS * ROWS)


def put_text(frame, row, column, text, color):
    codes, colors = frame
    for i, char in enumerate(text):
        codes[row * COLUMNS + column + i] = ord(char)
        colors[row * COLUMNS + column + i] = color


def put_big_text(frame, glyphs, top, text, color):
    """Each 8 x 8 glyph as 4 x 4 cells of quadrant blocks (codes 0 to 15)."""
    codes, colors = frame
    left = (COLUMNS - 4 * len(text)) // 2
    for n, char in enumerate(text):
        design = glyphs[ord(char)]
        for cy in range(4):
            for cx in range(4):
                quadrants = 0
                for bit, (dx, dy) in enumerate([(0, 0), (1, 0), (0, 1), (1, 1)]):
                    if design[2 * cy + dy][2 * cx + dx] == '#':
                        quadrants |= 1 << bit
                cell = (top + cy) * COLUMNS + left + 4 * n + cx
                codes[cell] = quadrants if quadrants else BLANK
                colors[cell] = color


def picture_frame(path):
    lines = open(path).read().split('\n')
    words = lines[0].split(' ', 2)
    if words[0] != 'caption' or len(lines) < 13:
        sys.exit('%s:1: expected \'caption COLOUR "TEXT"\' and twelve rows' % path)
    frame = blank_frame()
    codes, colors = frame
    for y, row in enumerate(lines[1:13]):
        if len(row) != 20 or set(row) - set('.0123456789abcdef'):
            sys.exit('%s:%d: a row is twenty of "." and hex digits, got %r' % (path, y + 2, row))
        for x, pixel in enumerate(row):
            if pixel == '.':
                continue
            for dy in range(2):
                for dx in range(2):
                    cell = (2 * y + dy) * COLUMNS + 2 * x + dx
                    codes[cell] = FULL
                    colors[cell] = int(pixel, 16)
    caption = words[2].strip('"')
    put_text(frame, ROWS - 1, (COLUMNS - len(caption)) // 2, caption, int(words[1]))
    return frame


def frame_text(number, name, frame):
    codes, colors = frame
    lines = ['unsigned char frame%02X[]={ // %s' % (number, name), '%d,%d,' % (COLUMNS, ROWS)]
    for values in (codes, colors):
        for row in range(ROWS):
            lines.append(''.join('%d,' % v for v in values[row * COLUMNS:(row + 1) * COLUMNS]))
    lines.append('};')
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'data', 'halvorin.frames')
    glyphs = read_glyphs()
    frames = []
    title = blank_frame()
    put_big_text(title, glyphs, 7, 'HALVORIN', 1)
    put_text(title, 14, 11, 'A DEMO ON 40 X 25', 3)
    put_text(title, 16, 14, 'CELLS OF QEL', 7)
    frames.append(('title', title))
    for name in PICTURES:
        frames.append((name, picture_frame(os.path.join(ROOT, 'tools', 'pictures', name))))
    end = blank_frame()
    put_big_text(end, glyphs, 6, 'THE', 1)
    put_big_text(end, glyphs, 12, 'END', 7)
    frames.append(('the end', end))
    lines = ['// The pictures of halvorin.demo, made by tools/make-frames.py.']
    for number, (name, frame) in enumerate(frames):
        lines += frame_text(number, name, frame)
    with open(out, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
