#!/usr/bin/env python3
"""Random JSON documents and the statements they map to, for the JSON syntax test.

Usage: json_reference.py COUNT [SEED]

Writes, for each document, its size in bytes, a line feed and the document, then the size
of the expected statement dump, a line feed and the dump, in the format of
tests/datafile/datafile_helpers.h: `keyword args { sub; ... }` with i:, f: (%.17g),
s: (bytes outside printable ASCII, quotes and backslashes as \\xHH), b: and e:, each
statement followed by ";" and separated by blanks.

Mapping: top-level array elements get the keyword "[]", object members their key; an array
value with keyword K gives sub-statements K + "[]", an object value one per member; a
scalar is the single argument; null is the symbol null.
"""
import json
import random
import sys


def quoted(data):
    out = '"'
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C):
            out += chr(b)
        else:
            out += '\\x%02X' % b
    return out + '"'


def value(v):
    if v is None:
        return 'e:null'
    if v is True:
        return 'b:true'
    if v is False:
        return 'b:false'
    if isinstance(v, int):
        return 'i:%d' % v
    if isinstance(v, float):
        return 'f:%.17g' % v
    return 's:' + quoted(v.encode('utf-8'))


def statement(keyword, v):
    out = keyword
    if isinstance(v, list):
        subs = [statement(keyword + '[]', e) for e in v]
    elif isinstance(v, dict):
        subs = [statement(k, e) for k, e in v.items()]
    else:
        out += ' ' + value(v)
        subs = []
    if subs:
        out += ' {' + ''.join(' ' + s + ';' for s in subs) + ' }'
    return out


def dump(document):
    items = [('[]', e) for e in document] if isinstance(document, list) else document.items()
    return ' '.join(statement(k, v) + ';' for k, v in items)


def random_char(rng):
    kind = rng.random()
    if kind < 0.6:
        return chr(rng.randint(0x20, 0x7E))
    if kind < 0.7:
        return chr(rng.randint(0, 0x1F))
    while True:
        c = rng.randint(0x80, 0x10FFFF) if kind < 0.85 else rng.randint(0x80, 0xFFFF)
        # The UTF-8 codec refuses surrogates and the noncharacters U+xxFFFE and U+xxFFFF.
        if not 0xD800 <= c <= 0xDFFF and (c & 0xFFFE) != 0xFFFE:
            return chr(c)


def random_string(rng):
    return ''.join(random_char(rng) for _ in range(rng.randint(0, 8)))


def random_scalar(rng):
    kind = rng.randint(0, 6)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.randint(-1000, 1000)
    if kind == 3:
        # -2**63 is left out: the integer reading refuses its magnitude.
        return rng.randint(-2**63 + 1, 2**63 - 1)
    if kind == 4:
        return rng.uniform(-1e6, 1e6)
    if kind == 5:
        return rng.choice([0.0, -0.0, 1e-300, 5e-324, 1.7976931348623157e308, 1e22, 0.1]) * rng.choice([1, -1])
    return random_string(rng)


def random_value(rng, depth):
    if depth >= 5 or rng.random() < 0.5:
        return random_scalar(rng)
    return random_container(rng, depth + 1, rng.random() < 0.5)


def random_container(rng, depth, is_list, top=False):
    size = rng.randint(0, 5)
    if is_list:
        return [random_value(rng, depth) for _ in range(size)]
    result = {}
    for _ in range(size):
        key = random_string(rng)
        if top and key.startswith('__'):
            continue
        result[key] = random_value(rng, depth)
    return result


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 15)
    out = sys.stdout.buffer
    for _ in range(count):
        document = random_container(rng, 0, rng.random() < 0.5, top=True)
        text = json.dumps(document, ensure_ascii=rng.random() < 0.5, allow_nan=False,
                          indent=rng.choice([None, None, 2])).encode('utf-8')
        want = dump(document).encode('utf-8')
        out.write(b'%d\n' % len(text) + text + b'%d\n' % len(want) + want)


if __name__ == '__main__':
    main()
