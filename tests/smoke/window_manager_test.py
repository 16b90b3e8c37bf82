"""The real program under an X window manager on a private Xvfb display.

usage: window_manager_test.py PROGRAM first-click
       window_manager_test.py PROGRAM frame MANAGER

first-click: openbox and the program start in each order, together as the manual's command starts
    them (`sh -c 'openbox & exec lvbench'`), openbox first, the program first; each time the window
    must show within 10 s, and the first click on Populate! must fill the list.
frame: under MANAGER (openbox or xfwm4) the window tells the window manager what its frame allows
    (the Motif hints: moved, minimised, maximised and closed, never resized; a smallest size of
    517 x 409 without a largest), and a drag on the frame's corner or right edge resizes nothing.
    Where the window manager offers maximising (xfwm4; openbox maximises no window the user may not
    resize), a maximise request enlarges the client area with the controls where they were, and
    the restore gives back 517 x 409 at the same place.

Skipped (exit code 77) when the window manager is not installed.
"""

import shutil
import subprocess
import sys
import time

from Xlib import X, Xatom, protocol

from leak_test import BUTTON_1, LBL_TIME, LIST_ROWS, Failure, Session, center, shows_text
from xsession import VirtualDisplay, plain_x_env, stop, window_manager_runs

SKIPPED = 77
SHOW_TIMEOUT_S = 10
TIMEOUT_S = 30
CLIENT = (517, 409)

MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
}

# _MOTIF_WM_HINTS: flags (functions, decorations), then the functions.
MWM_HINTS_FUNCTIONS = 1 << 0
MWM_FUNC_RESIZE, MWM_FUNC_MOVE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = (1 << n for n in range(1, 6))

# The controls' area of the client area, unchanged by a maximise.
CONTROLS = (0, 0) + CLIENT


def wait_until(what, test, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = test()
        if result:
            return result
        time.sleep(0.1)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


class Desktop:
    """A virtual display, a window manager on it, and the program."""

    def __init__(self, program):
        self.program = program
        self.screen = VirtualDisplay()
        self.connection = self.screen.connection
        self.root = self.connection.screen().root
        self.env = plain_x_env(self.screen.name)
        self.processes = []

    def atom(self, name):
        return self.connection.intern_atom(name)

    def start(self, command, shell=False):
        process = subprocess.Popen(command, env=self.env, shell=shell, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def wait_for_manager(self):
        if not window_manager_runs(self.screen, TIMEOUT_S):
            raise Failure(f"timed out after {TIMEOUT_S} s waiting for the window manager")

    def framed(self, window):
        """Whether the window manager has taken the window into its frame and shows it."""
        try:
            framed = window.query_tree().parent.id != self.root.id
            return framed and window.get_attributes().map_state == X.IsViewable
        except Exception:  # not yet there, or gone
            return False

    def find_window(self):
        window = self.screen.find_window("frmMain", timeout=SHOW_TIMEOUT_S)
        if window is None:
            raise Failure(f"the window did not show within {SHOW_TIMEOUT_S} s")
        return window

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        self.screen.close()


def close_program(desktop, window, process):
    desktop.screen.close_window(window)
    try:
        code = process.wait(timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after its window was closed")
    if code != 0:
        raise Failure(f"the program ended with exit code {code}")


def first_click(program, order):
    desktop = Desktop(program)
    try:
        manager = " ".join(MANAGERS["openbox"])
        if order == "together":
            # The manager runs in the shell's background; the program takes the shell's place.
            process = desktop.start(f"{manager} & exec '{program}'", shell=True)
        elif order == "openbox first":
            desktop.start(MANAGERS["openbox"])
            desktop.wait_for_manager()
            process = desktop.start([program])
        else:
            process = desktop.start([program])
            desktop.find_window()
            desktop.start(MANAGERS["openbox"])
            desktop.wait_for_manager()
        window = desktop.find_window()
        wait_until("the window in its frame", lambda: desktop.framed(window), SHOW_TIMEOUT_S)
        session = Session(desktop.screen, window, desktop.env)
        if shows_text(session, LBL_TIME):
            raise Failure("the time label is not empty at start")
        session.click(*center(BUTTON_1))
        wait_until("the time of the fill after the first click", lambda: shows_text(session, LBL_TIME),
                   SHOW_TIMEOUT_S)
        if not shows_text(session, LIST_ROWS):
            raise Failure("the left list shows no rows after the first click on Populate!")
        close_program(desktop, window, process)
    finally:
        desktop.close()


def client_place(desktop, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(desktop.root, 0, 0)
    return (-origin.x, -origin.y, geometry.width, geometry.height)


def drag(desktop, x, y, dx, dy):
    def xdotool(*args):
        subprocess.run(["xdotool", *map(str, args)], env=desktop.env, check=True, timeout=TIMEOUT_S)
    xdotool("mousemove", x, y)
    xdotool("mousedown", 1)
    for step in range(1, 6):
        time.sleep(0.05)
        xdotool("mousemove", x + dx * step // 5, y + dy * step // 5)
    xdotool("mouseup", 1)


def ask_for_maximised(desktop, window, add):
    state = desktop.atom("_NET_WM_STATE")
    horizontal, vertical = desktop.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), desktop.atom("_NET_WM_STATE_MAXIMIZED_VERT")
    event = protocol.event.ClientMessage(window=window, client_type=state,
                                         data=(32, [1 if add else 0, horizontal, vertical, 1, 0]))
    desktop.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    desktop.connection.flush()


def frame(program, manager):
    if shutil.which(MANAGERS[manager][0]) is None:
        print(f"{manager} is not installed")
        return SKIPPED
    desktop = Desktop(program)
    try:
        desktop.start(MANAGERS[manager])
        desktop.wait_for_manager()
        process = desktop.start([program])
        window = desktop.find_window()
        wait_until("the window in its frame", lambda: desktop.framed(window), SHOW_TIMEOUT_S)

        hints = window.get_full_property(desktop.atom("_MOTIF_WM_HINTS"), X.AnyPropertyType)
        if hints is None or not hints.value[0] & MWM_HINTS_FUNCTIONS:
            raise Failure("the window names no Motif functions")
        functions = hints.value[1]
        wanted = MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE | MWM_FUNC_CLOSE
        if functions != wanted:
            raise Failure(f"Motif functions {functions:#x}, expected {wanted:#x} (no resize)")
        size_hints = window.get_wm_normal_hints()
        if (size_hints.min_width, size_hints.min_height) != CLIENT:
            raise Failure(f"smallest size {size_hints.min_width} x {size_hints.min_height}")
        if size_hints.flags & 32:  # PMaxSize
            raise Failure(f"a largest size {size_hints.max_width} x {size_hints.max_height}")

        placed = client_place(desktop, window)
        print(f"{manager}: client area {placed[2]} x {placed[3]} at {placed[0]}, {placed[1]}")
        if placed[2:] != CLIENT:
            raise Failure("expected a client area of 517 x 409")
        session = Session(desktop.screen, window, desktop.env)
        controls = session.crop(CONTROLS)

        # The frame's outer corner, then its right edge, each dragged outwards (a window manager
        # may take a drag on the frame for a move).
        for what, at, by in (("corner", lambda box: (box.width - 2, box.height - 2), (150, 100)),
                             ("right edge", lambda box: (box.width - 1, box.height // 2), (150, 0))):
            outer = window
            while outer.query_tree().parent.id != desktop.root.id:
                outer = outer.query_tree().parent
            box = outer.get_geometry()
            x, y = at(box)
            drag(desktop, box.x + x, box.y + y, *by)
            time.sleep(0.5)
            size = client_place(desktop, window)[2:]
            print(f"after a drag on the frame's {what}: {size[0]} x {size[1]}")
            if size != CLIENT:
                raise Failure(f"a drag on the frame's {what} resized the window")
        placed = client_place(desktop, window)

        allowed = window.get_full_property(desktop.atom("_NET_WM_ALLOWED_ACTIONS"), Xatom.ATOM)
        allowed = set(allowed.value) if allowed is not None else set()
        if desktop.atom("_NET_WM_ACTION_RESIZE") in allowed:
            raise Failure("the window manager allows resizing")
        if desktop.atom("_NET_WM_ACTION_MAXIMIZE_VERT") not in allowed:
            if manager == "openbox":
                print("openbox: no maximise (it maximises no window the user may not resize)")
                close_program(desktop, window, process)
                return 0
            raise Failure("the window manager offers no maximise")

        ask_for_maximised(desktop, window, True)
        maximised = wait_until("the maximised window", lambda: (lambda p: p if p[2] > CLIENT[0] and p[3] > CLIENT[1]
                                                                else None)(client_place(desktop, window)), TIMEOUT_S)
        print(f"maximised: client area {maximised[2]} x {maximised[3]}")
        time.sleep(0.5)
        if session.crop(CONTROLS) != controls:
            raise Failure("the controls moved or changed when the window was maximised")

        ask_for_maximised(desktop, window, False)
        restored = wait_until("the restored window", lambda: (lambda p: p if p[2:] == CLIENT else None)(
            client_place(desktop, window)), TIMEOUT_S)
        time.sleep(0.5)
        restored = client_place(desktop, window)
        print(f"restored: client area {restored[2]} x {restored[3]} at {restored[0]}, {restored[1]}")
        if restored != placed:
            raise Failure(f"restored to {restored}, expected {placed}")
        close_program(desktop, window, process)
        return 0
    finally:
        desktop.close()


def main(program, mode, manager=None):
    if shutil.which("openbox") is None and mode == "first-click":
        print("openbox is not installed")
        return SKIPPED
    try:
        if mode == "first-click":
            failures = 0
            for order in ("together", "together", "together", "openbox first", "program first"):
                try:
                    first_click(program, order)
                    print(f"{order}: the first click on Populate! filled the list")
                except Failure as failure:
                    print(f"{order}: {failure}")
                    failures += 1
            return 0 if failures == 0 else 1
        return frame(program, manager)
    except Failure as failure:
        print(failure)
        return 1


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in ("first-click", "frame") or \
            (sys.argv[2] == "frame") != (len(sys.argv) == 4) or (len(sys.argv) == 4 and sys.argv[3] not in MANAGERS):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
