"""The real program with its address space limited: "Populate!" at 2147483647 rows ends in the error box
instead of a crash, and afterwards the program goes on.

usage: out_of_memory_test.py PROGRAM [LIMIT_MB] [--close-during-fill | --close-while-box-open]

The program runs with RLIMIT_AS set (2500 MB unless given), so the machine's own memory is never at
stake. After the box is closed, "Populate!" at 10 must show rows 0 to 9 (the same pixels as the
owner-data list at count 10), and closing the window must end the program with exit code 0.

With --close-during-fill the window is asked to close while the fill runs, before the box shows:
once the box is closed, the program must end with exit code 0. With --close-while-box-open it is
asked to close while the box shows, which blocks it: the request is dropped, and the program goes on
as without it.
"""

import os
import resource
import subprocess
import sys
import time

from leak_test import BUTTON_1, CSPIN_EDIT_1, LIST_VIEW_1, LIST_VIEW_2, Failure, Session, center, rows_area, shows_text
from xsession import VirtualDisplay

BOX_TIMEOUT_S = 60


def limit_address_space(megabytes):
    def apply():
        limit = megabytes * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def type_count(session, text):
    session.click(CSPIN_EDIT_1[0] + 20, CSPIN_EDIT_1[1] + CSPIN_EDIT_1[3] // 2)
    session.xdotool("key", "--clearmodifiers", "ctrl+a")
    session.xdotool("type", "--delay", "20", text)


def wait_for_exit(process):
    try:
        code = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after its window was closed")
    print(f"exit code {code}")
    return 0 if code == 0 else 1


def main(program, limit_mb, close_during_fill, close_while_box_open):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    screen = VirtualDisplay()
    process = None
    try:
        env["DISPLAY"] = screen.name
        process = subprocess.Popen([program], env=env, preexec_fn=limit_address_space(limit_mb))
        window = screen.find_window("frmMain")
        if window is None:
            raise Failure("no window named frmMain appeared")
        session = Session(screen, window, env)

        type_count(session, "2147483647")
        session.click(*center(BUTTON_1))
        started = time.monotonic()
        if close_during_fill:
            # At once: a fill can reach the limit within 0.3 s, and a close that reaches the program
            # after the box is on the screen is dropped as input to a blocked window. The window
            # system keeps events in order, so this one comes after the click that starts the fill.
            if screen.find_window(os.path.basename(program), timeout=0.05) is not None:
                raise Failure("the fill ended before the close could be asked for: limit the address space less")
            screen.close_window(window)
            print("asked the window to close during the fill")
        # The error box is titled with the program file's name.
        box = None
        while box is None and time.monotonic() - started < BOX_TIMEOUT_S:
            if process.poll() is not None:
                raise Failure(f"the program ended with exit code {process.returncode} during the fill")
            box = screen.find_window(os.path.basename(program), timeout=0.2)
        if box is None:
            raise Failure(f"no error box within {BOX_TIMEOUT_S} s")
        print(f"the error box appeared {time.monotonic() - started:.1f} s after Populate! "
              f"(address space limited to {limit_mb} MB)")

        if close_while_box_open:
            screen.close_window(window)
            print("asked the window to close while the box shows")
            time.sleep(0.5)
        # OK: the box has the keyboard focus.
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=30)
        deadline = time.monotonic() + 30
        while screen.find_window(os.path.basename(program), timeout=0.2) is not None:
            if time.monotonic() > deadline:
                raise Failure("the error box did not close on Return")
        if close_during_fill:
            return wait_for_exit(process)
        if process.poll() is not None:
            raise Failure(f"the program ended with exit code {process.returncode} after the box"
                          + (": the close asked for while the box showed was carried out" if close_while_box_open else ""))
        if not shows_text(session, rows_area(LIST_VIEW_1)):
            raise Failure("the left list shows no rows after the box: the rows made so far are gone")
        print("the box closed; the left list shows the rows made so far")

        type_count(session, "10")
        session.click(*center(BUTTON_1))
        left, right = rows_area(LIST_VIEW_1), rows_area(LIST_VIEW_2)
        session.wait_for("rows 0 to 9 in the left list", lambda: session.crop(left) == session.crop(right), 30)
        print("Populate! at 10 shows rows 0 to 9")

        screen.close_window(window)
        return wait_for_exit(process)
    except Failure as failure:
        print(failure)
        return 1
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        screen.close()


if __name__ == "__main__":
    arguments = sys.argv[1:]
    modes = {mode: mode in arguments for mode in ("--close-during-fill", "--close-while-box-open")}
    arguments = [argument for argument in arguments if argument not in modes]
    if len(arguments) not in (1, 2) or all(modes.values()):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(arguments[0], int(arguments[1]) if len(arguments) == 2 else 2500, *modes.values()))
