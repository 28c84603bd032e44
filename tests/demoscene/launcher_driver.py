#!/usr/bin/env python3
"""Runs the launcher test application on this X server and plays a script of steps at it.

    launcher_driver.py PROGRAM WORKDIR STEPS -- ARGS...

STEPS is a comma-separated list:
    window          wait for the application's window to be shown
    demo            wait for the log's "demo" line (QEL_TEST_LOG must be set)
    frames:N        wait for N "frame" lines in the log
    sleep:S         sleep S seconds
    key:NAME        focus the window and type the key (xdotool key names)
    close           send the window WM_PROTOCOLS with WM_DELETE_WINDOW, as a window manager does
    size            record the window's width and height
    mode:WxH        offer a video mode of that size on the X server, before the program starts
Prints "exit CODE" (-N for a signal), a line "size W H" per recorded size, "error TEXT" when a
step failed or the program had to be killed, then "stderr:" and the program's standard error.
Every wait gives up after 60 seconds.
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0


def wait_for(predicate, what):
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(what)


def find_window(name):
    out = subprocess.run(["xdotool", "search", "--name", "^%s$" % name], capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def log_lines(event):
    path = os.environ.get("QEL_TEST_LOG")
    try:
        with open(path) as f:
            return [line for line in f if line.startswith(event + " ")]
    except FileNotFoundError:
        return []


def is_viewable(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "IsViewable" in out


def window_size(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return [int(fields["Width"]), int(fields["Height"])]


def send_close(window):
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    display = x.XOpenDisplay(None)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window)
    event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x.XSync(display, 0)
    x.XCloseDisplay(display)


class ModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint), ("hSyncEnd", ctypes.c_uint),
                ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint), ("vSyncStart", ctypes.c_uint),
                ("vSyncEnd", ctypes.c_uint), ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class ScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                ("crtcs", ctypes.POINTER(ctypes.c_ulong)), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong))]


def stage_mode(width, height):
    """Offers a mode of that size on the first output. The server drops a mode that no output
    uses when the client that made it goes, so the connection stays open: it is returned."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    randr = ctypes.cdll.LoadLibrary("libXrandr.so.2")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    randr.XRRGetScreenResources.restype = ctypes.POINTER(ScreenResources)
    randr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    randr.XRRCreateMode.restype = ctypes.c_ulong
    randr.XRRCreateMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ModeInfo)]
    randr.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    display = x.XOpenDisplay(None)
    root = x.XDefaultRootWindow(display)
    resources = randr.XRRGetScreenResources(display, root)
    name = b"launcher-test-%dx%d" % (width, height)
    info = ModeInfo(width=width, height=height, name=name, nameLength=len(name))
    mode = randr.XRRCreateMode(display, root, ctypes.byref(info))
    randr.XRRAddOutputMode(display, resources.contents.outputs[0], mode)
    x.XSync(display, 0)
    return display


def main():
    program, workdir, steps = sys.argv[1:4]
    assert sys.argv[4] == "--"
    args = sys.argv[5:]
    steps = list(filter(None, steps.split(",")))
    staged = []
    for step in steps:
        verb, _, arg = step.partition(":")
        if verb == "mode":
            width, height = map(int, arg.split("x"))
            staged.append(stage_mode(width, height))
    # A file, not a pipe: a long sanitizer report must not block the program.
    errors = tempfile.TemporaryFile(mode="w+")
    app = subprocess.Popen([program] + args, cwd=workdir, stdout=subprocess.DEVNULL, stderr=errors)
    name = os.path.basename(program)
    result = {"sizes": [], "error": None}
    window = None
    try:
        for step in steps:
            verb, _, arg = step.partition(":")
            if verb == "mode":
                continue
            if verb == "window":
                def shown():
                    if app.poll() is not None:
                        raise RuntimeError("the program ended before it showed a window")
                    return find_window(name)
                window = wait_for(shown, "window")
                wait_for(lambda: is_viewable(window), "window mapped")
            elif verb == "demo":
                wait_for(lambda: log_lines("demo"), "demo")
            elif verb == "frames":
                wait_for(lambda: len(log_lines("frame")) >= int(arg), "frames")
            elif verb == "sleep":
                time.sleep(float(arg))
            elif verb == "key":
                # No window manager gives the focus: the driver does.
                subprocess.run(["xdotool", "windowfocus", window], check=True)
                subprocess.run(["xdotool", "key", arg], check=True)
            elif verb == "close":
                send_close(window)
            elif verb == "size":
                result["sizes"].append(window_size(window))
            else:
                raise ValueError("unknown step " + step)
    except Exception as e:  # reported to the test, which fails on it
        result["error"] = "%s: %s" % (type(e).__name__, e)
    try:
        app.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
        result["error"] = result["error"] or "killed after time-out"
    print("exit %d" % app.returncode)
    for width, height in result["sizes"]:
        print("size %d %d" % (width, height))
    if result["error"]:
        print("error " + result["error"])
    print("stderr:")
    errors.seek(0)
    sys.stdout.write(errors.read())


if __name__ == "__main__":
    main()
