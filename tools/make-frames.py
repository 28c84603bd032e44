#!/usr/bin/env python3
"""Writes data/halvorin.frames, the pictures of the timeline's "show_image" actions.

Each frame is a C byte array: a header "unsigned char frameNN[]={" with the number in
upper-case hex, 2 unused bytes, 1000 character codes and 1000 colours of the 40 x 25 cells
in reading order, each value a decimal number followed by a comma, and the line "};".
Frame 0 is the title and frame 4 the end text, both in large letters of two by two
blocks drawn from the font designs; frames 1 to 3 come from the 20 x 12 pixel pictures in
tools/pictures/ (one character a pixel: "." blank, a hex digit a palette colour), each
pixel two cells wide and two tall, with a caption on the bottom row. Frames 5 on give the
moving effects cells worth moving: the bars' rows, a ball's surface that tiles at the
screen's edges, the vortex's ring, the greetings' dots, and the sunset's top half over the
computer for a reveal in two halves.
    tools/make-frames.py [output file]
"""
import os
import sys

COLUMNS, ROWS = 40, 25
BLANK, FULL, CHECKER, BALL = 32, 255, 249, 252
PAPER_INK = 14
GREY = 11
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


def bars_frame():
    """Columns 0 to 21, which the bars take over, full: each bar's five rows in its own
    colours, light on top, so that a rolling bar shows its rows passing; a quiet checker
    and the section's name on the right, which the bars leave alone."""
    frame = blank_frame()
    codes, colors = frame
    bar_colors = [(10, 2), (7, 8), (13, 5), (3, 14), (15, 4)]
    for row in range(ROWS):
        light, dark = bar_colors[row // 5]
        for col in range(COLUMNS):
            cell = row * COLUMNS + col
            if col <= 21:
                codes[cell], colors[cell] = FULL, [light, light, 1, dark, dark][row % 5]
            else:
                codes[cell], colors[cell] = CHECKER, GREY
    put_text(frame, 11, 27, 'TWISTER', 1)
    put_text(frame, 13, 29, 'BARS', 7)
    return frame


def sphere_frame():
    """A beach ball's surface of eight segments and five bands, whose pattern repeats at
    the screen's edges: the sphere scrolls it around with the cells wrapping over."""
    frame = blank_frame()
    codes, colors = frame
    segment_colors = [10, 1, 7, 1, 13, 1, 3, 1]
    for row in range(ROWS):
        for col in range(COLUMNS):
            cell = row * COLUMNS + col
            codes[cell] = CHECKER if row % 5 == 0 else FULL
            colors[cell] = segment_colors[col // 5]
    return frame


def vortex_frame(glyphs):
    """Balls on the ring the vortex gathers (within five cells of its radius 12), coloured
    by column, which the tunnel turns into its depth; the name in the middle stays."""
    frame = blank_frame()
    codes, colors = frame
    depth_colors = [10, 7, 13, 3, 1]
    for row in range(ROWS):
        for col in range(COLUMNS):
            distance = ((col + 0.5 - 20) ** 2 + (24.5 - row - 12.5) ** 2) ** 0.5
            if abs(distance - 12) <= 5:
                cell = row * COLUMNS + col
                codes[cell], colors[cell] = BALL, depth_colors[col // 4 % len(depth_colors)]
    put_big_text(frame, glyphs, 11, 'QEL', 1)
    return frame


def greetings_frame(glyphs, dots):
    """The section's name on rows 0 to 3 and, with `dots`, a ball on each of the 800 cells
    of rows 5 to 24 that draw the letters, in five colours across the columns: a letter's
    dots are neighbouring columns, so each letter shows mostly one colour."""
    frame = blank_frame()
    codes, colors = frame
    put_big_text(frame, glyphs, 0, 'GREETINGS', 7)
    if dots:
        for row in range(5, ROWS):
            for col in range(COLUMNS):
                cell = row * COLUMNS + col
                codes[cell], colors[cell] = BALL, [10, 7, 13, 3, 1][col // 8]
    return frame


def top_over(top, bottom, rows):
    """The first `rows` rows of `top` over the rest of `bottom`."""
    cut = rows * COLUMNS
    return top[0][:cut] + bottom[0][cut:], top[1][:cut] + bottom[1][cut:]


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
    frames.append(('bars', bars_frame()))
    frames.append(('sphere', sphere_frame()))
    frames.append(('vortex', vortex_frame(glyphs)))
    frames.append(('greetings', greetings_frame(glyphs, False)))
    frames.append(('greetings dots', greetings_frame(glyphs, True)))
    frames.append(('sunset over computer', top_over(frames[3][1], frames[2][1], 12)))
    lines = ['// The pictures of halvorin.demo, made by tools/make-frames.py.']
    for number, (name, frame) in enumerate(frames):
        lines += frame_text(number, name, frame)
    with open(out, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
