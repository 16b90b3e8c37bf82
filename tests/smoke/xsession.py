"""A private Xvfb display for the smoke tests, and the X calls they need on the real window."""

import os
import subprocess
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest


def plain_x_env(display_name):
    """The environment of a program on display_name through Qt's xcb platform, without what a
    desktop may set to scale or restyle it."""
    env = dict(os.environ, DISPLAY=display_name, QT_QPA_PLATFORM="xcb")
    for name in ("WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_STYLE_OVERRIDE", "QT_SCREEN_SCALE_FACTORS"):
        env.pop(name, None)
    return env


def window_manager_runs(screen, timeout, manager=None):
    """Whether a window manager takes the screen within timeout (it sets _NET_SUPPORTING_WM_CHECK);
    false at once when its process, if given, ends first."""
    check = screen.connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
    root = screen.connection.screen().root
    deadline = time.monotonic() + timeout
    while root.get_full_property(check, 0) is None:
        if (manager is not None and manager.poll() is not None) or time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def stop(process):
    """Ends a process that still runs: asked first, killed if it is still there after 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class VirtualDisplay:
    """Starts Xvfb on a free display number and stops it again."""

    def __init__(self, width=1024, height=768, depth=24):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}", "-nolisten", "tcp"],
            pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.connection = display.Display(self.name)

    def close(self):
        self.connection.close()
        self.process.terminate()
        self.process.wait(timeout=10)

    def find_window(self, title, timeout=30.0):
        """The first top-level window whose name is title, waiting for it to be mapped."""
        deadline = time.monotonic() + timeout
        root = self.connection.screen().root
        while time.monotonic() < deadline:
            found = self._search(root, title)
            if found is not None:
                return found
            time.sleep(0.1)
        return None

    def _search(self, window, title):
        try:
            name = window.get_wm_name()
            attributes = window.get_attributes()
        except Exception:  # the window went away while we looked
            return None
        if name == title and attributes.map_state == X.IsViewable:
            return window
        try:
            children = window.query_tree().children
        except Exception:
            return None
        for child in children:
            found = self._search(child, title)
            if found is not None:
                return found
        return None

    def close_window(self, window):
        """Asks the window to close, as a window manager's close button does."""
        protocols = self.connection.intern_atom("WM_PROTOCOLS")
        delete = self.connection.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.connection.flush()

    def press_key(self, name):
        """Presses and releases a key (an X keysym name such as "End") on the focused window."""
        keycode = self.connection.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.connection, X.KeyPress, keycode)
        xtest.fake_input(self.connection, X.KeyRelease, keycode)
        self.connection.sync()
