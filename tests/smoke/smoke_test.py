"""Starts the real program on a virtual display, checks its window, closes it, expects exit code 0."""

import os
import subprocess
import sys

from xsession import VirtualDisplay


def main(program):
    screen = VirtualDisplay()
    try:
        env = dict(os.environ, DISPLAY=screen.name, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        process = subprocess.Popen([program], env=env)
        window = screen.find_window("frmMain")
        if window is None:
            process.kill()
            print("no window named frmMain appeared")
            return 1
        geometry = window.get_geometry()
        print(f"window frmMain: client area {geometry.width} x {geometry.height}")
        if (geometry.width, geometry.height) != (517, 409):
            process.kill()
            print("expected a client area of 517 x 409")
            return 1
        screen.close_window(window)
        try:
            code = process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            print("the program did not end after its window was closed")
            return 1
        print(f"exit code {code}")
        return 0 if code == 0 else 1
    finally:
        screen.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
