#!/usr/bin/env python3
"""Runs a command on an X server of its own and ends with the command's exit status.

    on-own-x-server.py SCREEN COMMAND ARGS...

SCREEN is the server's one screen, WIDTHxHEIGHTxDEPTH. The server chooses a free display
number itself (-displayfd), so servers started at the same moment never contend for one.
It never resets (-noreset): a server resets when its last client leaves and refuses the
connections that arrive meanwhile. Test drivers poll it with short-lived clients (xdotool,
xwininfo) while the program under test starts, so without it the program now and then
could not open its display.
"""
import ctypes
import os
import signal
import subprocess
import sys

PR_SET_PDEATHSIG = 1


def end_with_parent():
    # A test that times out kills this script: its server goes with it.
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_server(screen):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-noreset", "-screen", "0",
                               screen], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=end_with_parent)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            server.wait()
            sys.exit("Xvfb ended before it named its display (exit %d)" % server.returncode)
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    server, display = start_server(sys.argv[1])
    try:
        status = subprocess.run(sys.argv[2:], env=dict(os.environ, DISPLAY=display)).returncode
    finally:
        server.terminate()
        server.wait()
    sys.exit(status if status >= 0 else 128 - status)


main()
