#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Small valid inputs (and a few with errors at their ends), so that the fuzzers start from
every feature of each format. Images come from ImageMagick's convert and cjpeg, sounds
from sox, oggenc, lame and ffmpeg; the rest is written here byte by byte. Run it again after changing it and commit the results:
./make-corpus.py
"""
import glob
import os
import random
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
CONVERT = "/usr/bin/convert"


def target(name, seeds):
    out = os.path.join(CORPUS, name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for i, data in enumerate(seeds):
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(os.path.join(out, "seed-%02d" % i), "wb") as f:
            f.write(data)


# ---- data files ----

def varint(value):
    """Shortest big-endian two's-complement groups of 7 bits, 0x80 on all but the last."""
    groups = 1
    while groups < 9 and not -(1 << (7 * groups - 1)) <= value < (1 << (7 * groups - 1)):
        groups += 1
    bits = value & ((1 << 64) - 1)
    out = bytearray()
    for g in range(groups - 1, -1, -1):
        out.append(((bits >> (7 * g)) & 0x7F) | (0x80 if g else 0))
    return bytes(out)


def string(text):
    return varint(len(text)) + text


def kwd(number, keyword, signature):
    return varint(-1) + varint(number) + string(keyword) + string(signature) + varint(0)


def pooled(number, text):
    return varint(-2) + varint(number) + string(text) + varint(0)


def flt(bits):
    return varint(-3) + varint(bits) + varint(0)


binary_documents = [
    kwd(1, b"size", b"ii") + varint(1) + varint(64) + varint(-32) + varint(0),
    kwd(1, b"name", b"s") + pooled(1, b"shared") + varint(1) + string(b"own") + varint(0)
    + varint(1) + varint(-1) + varint(0),
    kwd(1, b"mode", b"eb") + pooled(7, b"FAST") + varint(1) + varint(7) + b"\x01" + varint(0),
    kwd(1, b"pos", b"ff") + varint(1) + struct.pack(">ff", 1.5, -2.25) + varint(0)
    + flt(64) + varint(1) + struct.pack(">dd", 1e300, 5e-324) + varint(0)
    + flt(16) + varint(1) + struct.pack(">HH", 0x3C00, 0xFC00) + varint(0),
    kwd(1, b"group", b"s") + kwd(2, b"item", b"i")
    + varint(1) + string(b"g") + varint(2)
    + varint(2) + varint(1) + varint(0)
    + varint(2) + varint(2) + varint(1) + varint(2) + varint(3) + varint(0),
    kwd(1, b"big", b"i") + varint(1) + varint(2**62) + varint(0),
]

text_documents = [
    "foo;bar;",
    "a 1 2.5 -3 0x10 017 .5 1e3;",
    'a "" "tab\\there" "q\\"uote" "\\x41\\101";',
    "data =AAEC/w==;\nmode FAST slow_2 a-b _x;",
    "a true false TRUE;\n\\2d 1;\na \\true \\-x \\ ;",
    "/* comment */ // line\ngroup \"a\" { count 2; enabled true; sub { x; }; };",
    '__src "part";\nx 1;\n__src "";\ny 2;\n__end;\nignored;',
]
# A text file that switches to binary and back, and one whose rest is zlib-compressed.
to_binary = (b"first 1;\n__bin;\n" + kwd(1, b"b", b"i") + varint(1) + varint(5) + varint(0)
             + kwd(2, b"__text", b"") + varint(2) + varint(0) + b"back \"to text\";\n")
compressed = b"head 1;\n__z;\n" + zlib.compress(b"inner 2 { deep 3; };\ntail \"x\";\n")
text_documents += [to_binary, compressed]

json_documents = [
    '[1, 2.5, "x", true, null]',
    '{"a": [[1], []]}',
    '{"size": [64, 32], "name": "a", "group": {"count": 2}}',
    '{"e": {}, "f": [], "g": [{}]}',
    '{"k": 010, "p": +1, "d": .5, "m": -.5e+1, "t": 1., "z": -0, "e": 1E2}',
    '[9223372036854775807, -9223372036854775807, NaN, TRUE, nil]',
    '["\\u00e9", "\\ud83d\\ude00", "\\"\\/\\\\\\b\\f\\n\\r\\t", "\u00e9"]',
    '{"a": {"__end": 0, "__src": "p"}, "b": ["__x"]}',
]

target("datafile_text", text_documents)
target("datafile_json", json_documents)
target("datafile_binary", binary_documents)

def pack(index, payload):
    """A text index whose base_offset points just past it, then the packed bytes."""
    for digits in range(1, 8):
        head = ("base_offset %0*d;\n" % (digits, 0)).encode()
        offset = len(head) + len(index) + len(b"__end;\n")
        if len(str(offset)) <= digits:
            return ("base_offset %0*d;\n" % (digits, offset)).encode() + index + b"__end;\n" + payload


pack_documents = [
    pack(b'file "a.txt" { slice 0 5; };\nfile "b.qdc" { slice 5 12; object "red" "material"; };\n',
         b"hello" + b'material "x";'),
    pack(b'file "empty" { slice 3 0; };\nfile "all" { slice 0 4; };\nfile "past" { slice 2 9; };\n', b"abcd"),
    # The same index in the binary syntax: keywords 1 "base_offset" i, 2 "file" s, 3 "slice" ii.
    b"__bin;\n" + kwd(1, b"base_offset", b"i") + kwd(2, b"file", b"s") + kwd(3, b"slice", b"ii")
    + varint(1) + varint(0) + varint(0)
    + varint(2) + string(b"x") + varint(1) + varint(3) + varint(0) + varint(3) + varint(0),
]
target("pack", pack_documents)

def raw(payload, compress=False):
    body = zlib.compress(payload) if compress else payload
    return b"QDR\x01" + struct.pack(">QH", len(payload), 1 if compress else 0) + body


target("raw_data", [raw(b""), raw(b"some bytes\x00\xff"), raw(bytes(range(256)) * 4, True), raw(b"", True)])

# ---- strings ----

regex_cases = [
    ("a.c", "xxabcxx"), ("^(a|b)*c$", "ababc"), ("[a-z0-9_]+", "--word_42--"),
    ("[^]x-]{2,4}", "]]abcx"), ("x{3}", "xxxx"), ("(a(b)?)+", "aababab"),
    ("\\.\\*\\\\", ".*\\"), ("(|a)b", "ab"), ("a{0,}b{1,2}", "aaabb"), ("()", "x"),
]
target("regex", [p.encode() + b"\0" + t.encode() for p, t in regex_cases])

# The first byte picks the type (index into the target's table modulo 15).
lexical_cases = [
    (0, None, "true"), (0, None, "off"), (1, None, "x"), (3, None, "255"), (4, None, "-32768"),
    (6, "i", "0x1f"), (6, "i", "017"), (7, "x", "ff"), (8, None, "-9223372036854775808"),
    (11, None, "18446744073709551615"), (12, None, "1.5e-45"), (13, None, "-0x1.8p3"),
    (13, None, "inf"), (13, "f", "2.2250738585072011e-308"), (14, None, "1e4932"),
]
target("lexical", [bytes([t]) + ((s + "\n") if s is not None else "").encode() + v.encode()
                   for t, s, v in lexical_cases])

# The first byte picks the declaration (modulo 4); words are separated by NUL bytes.
getopt_cases = [
    (0, ["-v", "-n", "3", "file"]), (0, ["--count=7", "--", "-file"]), (0, ["-vvn5", "-p60", "x"]),
    (1, ["--level=2", "--scale=1.5", "a", "b"]), (1, ["-l3", "-fsize", "--fullscreen"]),
    (2, ["-I", "inc", "--include=x", "a", "b", "c", "d"]), (3, ["--help"]), (3, ["-o", "out", "w1", "w2"]),
    (0, ["--count=x", "f"]),
]
target("getopt", [bytes([layout]) + b"\0".join(w.encode() for w in words) for layout, words in getopt_cases])

# The first byte picks the codec (low nibble modulo 13) and the error mode (high nibble).
codec_table = ["ASCII", "ISO-2022-JP", "ISO-646-FI", "ISO-8859-1", "ISO-8859-15", "JIS X 0201",
               "JIS X 0208", "UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "Windows-1252"]
sample = "Grüße, € and ¥ — テスト"
codec_seeds = [
    (0, b"plain ASCII text"),
    (1, sample.replace("ü", "u").replace("ß", "ss").replace("€", "E").replace("—", "-").encode("iso2022_jp")),
    (2, "Hyvää yötä".encode("latin-1").translate(bytes.maketrans(b"\xe4\xf6", b"{|"))),
    (3, "Grüße".encode("latin-1")), (4, "€uro".encode("iso8859_15")), (5, b"\x5c\xb1\xb2\xb3"),  # yen sign, then katakana a, i, u
    (6, "テスト".encode("iso2022_jp")[3:-3]), (7, sample.encode("utf-8")), (8, sample.encode("utf-16")),
    (9, sample.encode("utf-16-be")), (10, "\U0001F600".encode("utf-16-le")), (11, "„quoted“ €".encode("cp1252")),
    (12, "guess me: Grüße".encode("utf-8")),
    (0x17, b"bad \xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80"),  # invalid UTF-8, dropped
    (0x27, b"bad \xc3\x28 end \xe2\x82"),  # invalid UTF-8, replaced
]
target("codec", [bytes([c]) + b for c, b in codec_seeds])

# ---- GL ----

# Vertex attribute texts: every semantic, type word and index form, and texts just beside them.
target("vertex_attribute", ["VERTEX3", "COLOR4_UBYTE", "NORMAL3_BYTE", "TANGENT3", "GROUP4_USHORT",
                            "WEIGHT2_U", "TEXCOORD2_USHORT_1", "GENERIC_I4_INT", "GENERIC1_52", "PADDING2_FLOAT",
                            "COLOR4_UI", "TEXCOORD1_1_1", "GENERIC1_53", "VERTEX3_", "COLOR4_UBYTES",
                            "GENERIC_I2_FLOAT", "VERTEX1"])

# ---- images ----

def convert(args, suffix, prefix=""):
    """An image made by convert, without metadata so that it comes out the same each run."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "out" + suffix)
        subprocess.run([CONVERT] + args + ["-strip", "-define", "png:exclude-chunks=date,time",
                                           prefix + path], check=True)
        with open(path, "rb") as f:
            return f.read()


def pattern(size="5x3"):
    return ["-size", size, "gradient:red-blue"]


png_seeds = [
    convert(pattern() + ["-depth", "8"], ".png"),
    convert(pattern() + ["-colorspace", "Gray", "-depth", "8"], ".png"),
    convert(pattern() + ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "-depth", "8"], ".png"),
    convert(pattern("7x5") + ["-interlace", "PNG", "-depth", "8"], ".png"),
]
for kind in ("PNG8", "PNG24", "PNG32"):
    png_seeds.append(convert(pattern("4x4"), ".png", kind + ":"))
target("png", png_seeds)

jpeg_seeds = [
    convert(pattern("16x9") + ["-quality", "50"], ".jpg"),
    convert(pattern("9x7") + ["-colorspace", "Gray", "-quality", "30"], ".jpg"),
    convert(pattern("17x9") + ["-interlace", "JPEG", "-quality", "40"], ".jpg"),
    convert(pattern("8x8") + ["-sampling-factor", "2x2", "-quality", "20"], ".jpg"),
]
target("jpeg", jpeg_seeds)

bmp_seeds = [convert(pattern("5x3") + args, ".bmp", "BMP3:")
             for args in (["-type", "TrueColor"], ["-type", "TrueColorAlpha"], ["-type", "Palette"],
                          ["-type", "Palette", "-compress", "RLE"], ["-type", "Grayscale", "-colors", "16"],
                          ["-type", "Bilevel"])]
bmp_seeds.append(convert(pattern("3x2") + ["-alpha", "set"], ".bmp", "BMP:"))
target("bmp", bmp_seeds)

# ---- sounds ----

def sound(rate, channels, encode, suffix):
    """A twentieth of a second of sine at that rate and channel count, encoded by the command
    encode(wav, out) gives: each seed stays within a few KB."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "tone.wav")
        out = os.path.join(tmp, "out" + suffix)
        sines = ["sine", "440"] + (["sine", "660"] if channels == 2 else [])
        subprocess.run(["sox", "-D", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav,
                        "synth", "0.05", *sines, "vol", "0.5"], check=True)
        subprocess.run(encode(wav, out), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()


def oggenc(*args):
    # A fixed serial number keeps the pages, and so the seeds, the same each run.
    return lambda wav, out: ["oggenc", "-Q", "-s", "1", *args, "-o", out, wav]


def lame(*args):
    return lambda wav, out: ["lame", "--quiet", *args, wav, out]


def ffmpeg(codec, container):
    return lambda wav, out: ["ffmpeg", "-loglevel", "error", "-y", "-i", wav, "-c:a", codec,
                             "-bitexact", "-f", container, out]


def id3v2(payload, footer=False):
    """An ID3v2.4 tag holding payload, its size synchsafe (seven bits a byte)."""
    n = len(payload)
    header = b"ID3\x04\x00" + bytes([0x10 if footer else 0, n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])
    return header + payload + ((b"3DI" + header[3:]) if footer else b"")


ogg_mono = sound(8000, 1, oggenc("-q", "-1"), ".ogg")
mp3_stereo = sound(16000, 2, lame("-t", "-m", "j", "-b", "24"), ".mp3")
target("sound", [
    ogg_mono,
    sound(11025, 2, oggenc("-q", "-1"), ".ogg"),
    ogg_mono[:len(ogg_mono) * 3 // 4],  # cut inside the audio pages
    sound(8000, 1, lame("-t", "-b", "8"), ".mp3"),
    mp3_stereo,
    sound(8000, 2, lame("-m", "s", "-b", "16"), ".mp3"),  # with lame's info frame
    sound(32000, 1, ffmpeg("mp2", "mp2"), ".mp2"),  # layer II
    id3v2(b"TIT2\x00\x00\x00\x02\x00\x00\x00x" + bytes(8), footer=True) + mp3_stereo,
    mp3_stereo[:len(mp3_stereo) // 2],
])

# ---- shaders ----

def read_text(path):
    with open(os.path.join(HERE, "..", path), "rb") as f:
        return f.read()


shader_modules = [
    "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n",
    # Shared declarations used by two stages, a block, a sampler and a geometry stage.
    """layout(std140) uniform Transform
{
  mat4 projection;
};
uniform sampler2D diffuse;
#pragma QEL stage(vertex)
in vec4 position;
in vec2 texcoord;
out vec2 uv;
void main()
{
  uv = texcoord;
  gl_Position = projection*position;
}
#pragma QEL stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
in vec2 uv[];
out vec2 frag_uv;
void main()
{
  for(int i = 0; i<3; ++i)
  {
    gl_Position = gl_in[i].gl_Position;
    frag_uv = uv[i];
    EmitVertex();
  }
  EndPrimitive();
}
#pragma QEL stage(fragment)
in vec2 frag_uv;
out vec4 color;
void main()
{
  color = texture(diffuse, frag_uv);
}
""",
    # Functions to inline, structs to dismantle, constants to fold, flow to simplify.
    """struct Light { vec3 direction; vec3 color; float power; };
const int N = 2*2;
layout(constant_id=3) const bool use_fog = false;
uniform Light lights[N];
float lambert(vec3 n, vec3 l) { return max(dot(n, l), 0.0); }
#pragma QEL stage(vertex)
layout(location=0) in vec3 position;
layout(location=1) in vec3 normal;
out vec3 lit;
void main()
{
  vec3 sum = vec3(0.0);
  for(int i=0; i<N; ++i)
    sum += lights[i].color*lambert(normal, lights[i].direction)*lights[i].power;
  if(use_fog || 1>2)
    sum *= 0.5;
  lit = sum;
  gl_Position = vec4(position, 1.0);
}
#pragma QEL stage(fragment)
in vec3 lit;
layout(location=0) out vec4 color;
void main()
{
  Light unused = Light(vec3(0.0), vec3(1.0), 2.0);
  float k = unused.power > 1.0 ? 1.0 : 0.0;
  switch(int(k)) { case 0: discard; default: break; }
  color = vec4(lit*k, 1.0);
}
""",
    # Interface blocks, integers, arrays, while and do loops.
    """#pragma QEL stage(vertex)
in vec4 position;
in ivec2 cell;
out VertexOut { vec2 coord; flat int id; } vs_out;
void main()
{
  int i = 0;
  while(i < cell.x) { ++i; }
  do { i -= 1; } while(i > 8);
  float weights[3] = float[3](0.25, 0.5, 0.25);
  vs_out.coord = vec2(cell)*weights[1];
  vs_out.id = i % 4;
  gl_Position = position;
  gl_PointSize = 1.0;
}
#pragma QEL stage(fragment)
in VertexOut { vec2 coord; flat int id; } vs_out;
out vec4 color;
uniform sampler2DArray layers;
void main()
{
  uvec2 bits = uvec2(vs_out.id) << 1u;
  color = texture(layers, vec3(vs_out.coord, float(bits.x & 3u)));
}
""",
    # Tessellation and compute stages with their layouts.
    """#pragma QEL stage(tess_control)
layout(vertices=3) out;
void main()
{
  gl_TessLevelInner[0] = 2.0;
  gl_TessLevelOuter[gl_InvocationID] = 2.0;
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
}
#pragma QEL stage(tess_eval)
layout(triangles, equal_spacing, ccw) in;
void main()
{
  gl_Position = gl_TessCoord.x*gl_in[0].gl_Position + gl_TessCoord.y*gl_in[1].gl_Position
    + gl_TessCoord.z*gl_in[2].gl_Position;
}
""",
    """#pragma QEL stage(compute)
layout(local_size_x=8, local_size_y=8) in;
layout(rgba8) uniform image2D target;
buffer Values { float values[]; };
void main()
{
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(target, p, vec4(values[p.x]));
}
""",
    # The preprocessor and the dialect's own pragmas and imports.
    """#version 330
#define SCALE(x) ((x)*2.0)
#if defined(SCALE) && 1
const float s = SCALE(1.5);
#else
const float s = 0.0;
#endif
#pragma QEL source(2, "other")
#pragma QEL stage(fragment)
out vec4 color;
void main() { color = vec4(s, PI, 0.0, 1.0); }
""",
    "import missing;\n#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(0.0); }\n",
    # Errors at their ends: a type mismatch, an unknown name, a missing semicolon.
    "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main() { color = 1; }\n",
    "#pragma QEL stage(vertex)\nvoid main() { gl_Position = undefined_name; }\n",
    "#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(0.0) }\n",
    read_text("gl/builtin/_builtin.glsl"),
]


def versioned_module(version):
    """A module naming its version, with what the combined text must carry through a
    second compile: a folded lowest int, a folded float that needs nine digits, and a
    braced body that loses a statement."""
    return """#pragma QEL stage(vertex)
#version %s
uniform vec4 p;
void main()
{
  int m = -2147483647 - 1;
  float x = 10.0 + 0.00001049041748046875;
  if (p.x > 0.5)
  {
    float unused = p.y;
    x += float(m);
  }
  gl_Position = p * x;
}
""" % version


# Every desktop and ES version the compiler writes; 3.30 is the modules' own above. The
# versions after 4.40 came later, so they follow to keep the earlier seeds' numbers.
shader_modules += [versioned_module(v) for v in ("100", "110", "120", "130", "140", "150", "300", "310", "320",
                                                 "430", "440", "400", "410", "420", "450", "460", "300 es",
                                                 "310 es", "320 es")]
target("shader_parse", shader_modules)
target("shader_compile", shader_modules)
# The SPIR-V generator's fixtures reach what it writes that the modules above do not.
spirv_fixtures = sorted(glob.glob(os.path.join(HERE, "..", "tests/gl/glsl/spirv_golden/*.glsl")))
target("shader_spirv", shader_modules + [read_text(os.path.relpath(f, os.path.join(HERE, ".."))) for f in spirv_fixtures])


# ---- generated programs ----

def generator_choices(seed, length):
    """shader_meaning reads its input as the program generator's choices, one byte each:
    any bytes make a program, and the generator goes on by itself past the last."""
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(length))


# Each seed is a program drawn three times under the sanitizers in the replay: a few. The
# first choice is whether the program declares names again: 0 keeps the programs these
# seeds made before there was such a choice, 1 and 2 declare them; 3 and 4 give globals
# the compiler's names as well, the one without, the other with names declared again.
target("shader_meaning", [b""] + [bytes([kind]) + generator_choices(seed, length)
                                  for kind, seed, length in ((0, 1, 64), (0, 2, 512), (0, 3, 2048), (0, 4, 4096),
                                                             (1, 5, 512), (2, 6, 2048), (3, 9, 512), (4, 7, 512))])


# ---- SPIR-V modules ----

def spirv_module_seeds():
    """The SPIR-V module tests' fixtures: GLSL through glslangValidator, assembly through
    spirv-as."""
    source = os.path.join(HERE, "..", "tests", "fixtures", "spirv")
    seeds = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(source)):
            stem, suffix = os.path.splitext(name)
            out = os.path.join(tmp, stem + ".spv")
            if suffix in (".frag", ".comp"):
                command = ["glslangValidator", "-G", "-o", out, os.path.join(source, name)]
            elif suffix == ".spvasm":
                command = ["spirv-as", "--target-env", "spv1.0", "-o", out, os.path.join(source, name)]
            else:
                continue
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            with open(out, "rb") as f:
                seeds.append(f.read())
    # The header alone, and one byte-swapped module.
    seeds.append(struct.pack("<5I", 0x07230203, 0x10000, 0, 1, 0))
    words = struct.unpack("<%dI" % (len(seeds[0]) // 4), seeds[0])
    seeds.append(struct.pack(">%dI" % len(words), *words))
    return seeds


target("spirv_module", spirv_module_seeds())
