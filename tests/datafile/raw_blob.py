#!/usr/bin/env python3
"""Raw-blob containers written and read independently of the system, for its tests.

Usage:
  raw_blob.py write DIR   writes payload.bin and the containers listed in CASES into DIR
  raw_blob.py check FILE PAYLOAD
                          prints "<magic hex> <size> <flags hex> <same|differs>": the
                          header fields of FILE and whether its payload (inflated when
                          flags bit 0 is set) equals the bytes of PAYLOAD

Container: b"QDR\\x01", the payload size as a big-endian 64-bit number, big-endian 16-bit
flags (bit 0: zlib payload), then the payload.
"""
import struct
import sys
import zlib


def header(size, flags):
    return b"QDR\x01" + struct.pack(">QH", size, flags)


def payload():
    # Long enough to need several reads and several inflate rounds; not too regular.
    return bytes((i * 7 + i // 251 + (i * i) % 13) & 0xFF for i in range(300000)) + b"end\0"


def cases(data):
    packed = zlib.compress(data, 9)
    return {
        "plain.qdr": header(len(data), 0) + data,
        "compressed.qdr": header(len(data), 1) + packed,
        # Only bit 0 marks compression.
        "flags0100.qdr": header(len(data), 0x0100) + data,
        "flags0101.qdr": header(len(data), 0x0101) + packed,
        # Nothing after the payload is read.
        "trailing.qdr": header(len(data), 0) + data + b"junk behind the payload",
        "empty.qdr": header(0, 0),
        "empty_compressed.qdr": header(0, 1) + zlib.compress(b""),
        "short_plain.qdr": header(len(data), 0) + data[:-1],
        "short_compressed.qdr": header(len(data), 1) + packed[: len(packed) // 2],
        # A whole zlib stream that inflates to fewer bytes than the header says.
        "short_inflated.qdr": header(len(data) + 10, 1) + packed,
        # Sizes no file could back: must fail without trying to allocate them.
        "huge_plain.qdr": header(1 << 62, 0) + b"abc",
        "huge_compressed.qdr": header(1 << 62, 1) + zlib.compress(b"abc"),
        "bad_magic.qdr": b"QDR\x02" + struct.pack(">QH", 3, 0) + b"abc",
        "short_header.qdr": b"QDR\x01\0\0\0\0\0\0\0\3\0",
        "corrupt.qdr": header(len(data), 1) + b"\x78\x9c\xff\xff\xff\xff" + packed[6:],
    }


def write(directory):
    data = payload()
    with open(directory + "/payload.bin", "wb") as f:
        f.write(data)
    for name, content in cases(data).items():
        with open(directory + "/" + name, "wb") as f:
            f.write(content)


def check(name, payload_name):
    with open(name, "rb") as f:
        blob = f.read()
    with open(payload_name, "rb") as f:
        want = f.read()
    magic = blob[:4]
    size, flags = struct.unpack(">QH", blob[4:14])
    body = blob[14:]
    if flags & 1:
        inflater = zlib.decompressobj()
        body = inflater.decompress(body) + inflater.flush()
        if not inflater.eof:
            body = None
    same = body is not None and body == want and size == len(want)
    print("%s %d %04x %s" % (magic.hex(), size, flags, "same" if same else "differs"))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + sys.argv[1])
