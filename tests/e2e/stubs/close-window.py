#!/usr/bin/env python3
# Closes a window as a window manager does, for the end-to-end tests (the test display runs no
# window manager): sends WM_DELETE_WINDOW to each window whose name matches the argument, which the
# application hears as a close request it may answer. Uses libX11 through ctypes.
import ctypes
import ctypes.util
import subprocess
import sys


class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [('client', ClientMessage), ('pad', ctypes.c_long * 24)]


def main() -> int:
    ids = subprocess.run(['xdotool', 'search', '--name', sys.argv[1]], capture_output=True, text=True).stdout.split()
    if not ids:
        print('no window named', sys.argv[1], file=sys.stderr)
        return 1
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11') or 'libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print('cannot open the display', file=sys.stderr)
        return 1
    protocols = x11.XInternAtom(display, b'WM_PROTOCOLS', 0)
    delete = x11.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
    for window in ids:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = int(window)
        event.client.message_type = protocols
        event.client.format = 32
        event.client.data[0] = delete
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XFlush(display)
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay(display)
    return 0


if __name__ == '__main__':
    sys.exit(main())
