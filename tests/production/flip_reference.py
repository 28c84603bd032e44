#!/usr/bin/env python3
"""Prints the flip step of the character screen for the phases of the flip table in
screen_state_test.cpp: the phase after the tick, whether the next code is taken, and the
flip, computed with the C library's cosf as the screen computes it."""
import ctypes
import ctypes.util
import struct

libm = ctypes.CDLL(ctypes.util.find_library("m"))
libm.cosf.argtypes = [ctypes.c_float]
libm.cosf.restype = ctypes.c_float


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def flip_step(p):
    p = f32(p)
    switched = p > 0.5
    phase = p
    d = p
    if switched:
        if p >= 1:
            phase = f32(p - 1)
            d = f32(phase - 1) if phase > 0.5 else phase
        else:
            d = f32(p - 1)
    half = f32(d * f32(0.5))
    return phase, switched, libm.cosf(f32(half * 6.283185307179586))


for p in ["0", "0.25", "0.5", "0.5000001", "0.75", "1.0", "1.25", "1.5", "1.75", "2.5", "-0.3"]:
    phase, switched, flip = flip_step(float(p))
    print(f"{p}: phase {phase:.9g}, switched {switched}, flip {flip:.9g}")
