"""The real program reads no command line: Qt's own options (-title, -reverse, -style, -platform, ...)
change nothing, while the environment through which a desktop tells a program its platform, scale
and style still reaches Qt. On a private Xvfb display with a window manager (openbox), as a desktop
has.

usage: arguments_test.py PROGRAM

Each case starts the program, finds its window by its title "frmMain", measures its client area and
photographs it, closes it as the window manager's close button does and expects exit code 0.
"""

import shutil
import subprocess
import sys
import time

from xsession import VirtualDisplay, plain_x_env, window_manager_runs

SKIPPED = 77
TIMEOUT_S = 30

QT_OPTIONS = ["-title", "Hello", "-qwindowtitle", "Hello", "-reverse", "-style", "windows", "-geometry",
              "300x200+0+0", "-stylesheet", "/nonexistent.qss", "-session", "x", "-widgetcount", "-nograb",
              "--", "plain", "arguments"]

# (what, arguments, environment, expected client size, how its picture compares with the plain start's)
CASES = [
    ("Qt's options on the command line", QT_OPTIONS, {}, (517, 409), "same"),
    # Taken, it would run the program with no window and no way to end it.
    ("-platform offscreen", ["-platform", "offscreen"], {}, (517, 409), "same"),
    ("QT_SCALE_FACTOR=2", [], {"QT_SCALE_FACTOR": "2"}, (1034, 818), None),
    ("QT_STYLE_OVERRIDE=windows", [], {"QT_STYLE_OVERRIDE": "windows"}, (517, 409), "different"),
]


class Failure(Exception):
    pass


def start_window_manager(screen, env):
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    if not window_manager_runs(screen, TIMEOUT_S, manager):
        raise Failure("openbox did not start")
    return manager


def run_once(program, screen, env, arguments):
    """The client size and the client area's picture of one start; the program must end with 0."""
    process = subprocess.Popen([program, *arguments], env=env)
    try:
        window = screen.find_window("frmMain", timeout=TIMEOUT_S)
        if window is None:
            raise Failure("no window named frmMain appeared")
        geometry = window.get_geometry()
        size = (geometry.width, geometry.height)
        # The first paint done, the picture settles; two equal pictures in a row are taken as final.
        picture, previous = None, b""
        deadline = time.monotonic() + TIMEOUT_S
        while picture != previous and time.monotonic() < deadline:
            time.sleep(0.3)
            previous, picture = picture, subprocess.run(
                ["import", "-window", str(window.id), "-depth", "8", "rgb:-"],
                env=env, capture_output=True, timeout=TIMEOUT_S).stdout
        screen.close_window(window)
        code = process.wait(timeout=TIMEOUT_S)
        if code != 0:
            raise Failure(f"exit code {code}")
        return size, picture
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after its window was closed")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main(program):
    if shutil.which("openbox") is None:
        print("openbox is not installed")
        return SKIPPED
    screen = VirtualDisplay()
    manager = None
    failures = 0
    try:
        env = plain_x_env(screen.name)
        manager = start_window_manager(screen, env)
        plain_size, plain_picture = run_once(program, screen, env, [])
        print(f"plain start: client area {plain_size[0]} x {plain_size[1]}")
        if plain_size != (517, 409):
            raise Failure("the plain start's client area is not 517 x 409")
        for what, arguments, changes, size, picture in CASES:
            try:
                got_size, got_picture = run_once(program, screen, dict(env, **changes), arguments)
                print(f"{what}: client area {got_size[0]} x {got_size[1]}")
                if got_size != size:
                    raise Failure(f"expected {size[0]} x {size[1]}")
                if picture == "same" and got_picture != plain_picture:
                    raise Failure("the window looks other than without arguments")
                if picture == "different" and got_picture == plain_picture:
                    raise Failure("the window looks as it does without the variable")
            except Failure as failure:
                print(f"{what}: {failure}")
                failures += 1
        return 0 if failures == 0 else 1
    except Failure as failure:
        print(failure)
        return 1
    finally:
        if manager is not None:
            manager.terminate()
            manager.wait(timeout=10)
        screen.close()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
