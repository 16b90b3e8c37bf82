"""Fills the real program's left list with 100000 rows, sorts it by a header click, closes the window
and checks that the program ends with exit code 0 and leaks nothing.

usage: leak_test.py PROGRAM sanitizer|valgrind

sanitizer: PROGRAM is built with AddressSanitizer; LeakSanitizer reports at exit, which shows on
    stderr and in the exit code.
valgrind:  PROGRAM runs under valgrind's leak check; a block definitely lost by our code fails.
    Without valgrind the test is skipped (exit code 77).

The program is driven with xdotool on a private Xvfb display, and what it shows is photographed with
ImageMagick's import to see that each step took effect.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xsession import VirtualDisplay

SKIPPED = 77
ROWS = "100000"

# Client-area geometry from app/mainUnit.form: (left, top, width, height).
LIST_VIEW_1 = (8, 8, 241, 273)
LIST_VIEW_2 = (264, 7, 241, 273)
BUTTON_1 = (8, 352, 75, 25)
CSPIN_EDIT_1 = (200, 311, 65, 22)
LBL_TIME = (99, 384, 60, 13)  # the label sizes itself to its text; this covers a few digits
HEADER_TEST = (LIST_VIEW_1[0] + 2, LIST_VIEW_1[1] + 2, 46, 14)  # the "test" section of the header


def rows_area(list_view, height=240):
    """Below the header, left of the scroll bar."""
    return (list_view[0] + 2, list_view[1] + 24, 200, height)


LIST_ROWS = rows_area(LIST_VIEW_1)

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.join(HERE, "..", "lsan.supp")
SOURCE_ROOT = os.path.realpath(os.path.join(HERE, "..", ".."))


class Failure(Exception):
    pass


def center(rect):
    left, top, width, height = rect
    return left + width // 2, top + height // 2


class Session:
    """The program's window on the virtual display, and the tools that drive and photograph it."""

    def __init__(self, screen, window, env):
        self.screen = screen
        self.window = window
        self.env = env

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=30)

    def click(self, x, y):
        # Relative to the window's client area: there is no window manager, hence no frame.
        self.xdotool("mousemove", "--window", str(self.window.id), str(x), str(y), "click", "1")

    def crop(self, rect):
        """The raw RGB pixels of a client-area rectangle, or None when the window is gone."""
        left, top, width, height = rect
        result = subprocess.run(
            ["import", "-window", str(self.window.id), "-crop", f"{width}x{height}+{left}+{top}", "+repage",
             "-depth", "8", "rgb:-"],
            env=self.env, capture_output=True, timeout=30)
        return result.stdout if result.returncode == 0 and result.stdout else None

    def wait_for(self, what, test, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if test():
                return
            time.sleep(0.3)
        raise Failure(f"timed out waiting for {what}")


def plain(pixels):
    """Whether an area shows a single colour, i.e. no text."""
    return all(pixels[i:i + 3] == pixels[0:3] for i in range(0, len(pixels), 3))


def shows_text(session, rect):
    pixels = session.crop(rect)
    return pixels is not None and not plain(pixels)


def drive(session, timeout):
    """Types the row count, fills, sorts; checks on the screen that each step happened."""
    if shows_text(session, LIST_ROWS) or shows_text(session, LBL_TIME):
        raise Failure("expected an empty left list and an empty time label at start")

    # Into the item count: select its text and type the new count over it.
    session.click(CSPIN_EDIT_1[0] + 20, CSPIN_EDIT_1[1] + CSPIN_EDIT_1[3] // 2)
    session.xdotool("key", "--clearmodifiers", "ctrl+a")
    session.xdotool("type", "--delay", "20", ROWS)

    session.click(*center(BUTTON_1))
    # The time label gets its number when the fill has ended.
    session.wait_for("the time of the fill", lambda: shows_text(session, LBL_TIME), timeout)
    if not shows_text(session, LIST_ROWS):
        raise Failure("the left list shows no rows after Populate!")
    print(f"filled {ROWS} rows")

    # Both lists hold 100000 rows now: scrolled to their ends, they show the same last rows. Only
    # the focused list shows its selected last row, so the bottom rows are left out.
    for list_view in (LIST_VIEW_1, LIST_VIEW_2):
        session.click(list_view[0] + 30, list_view[1] + 40)
        session.xdotool("key", "End")
    tails = (rows_area(LIST_VIEW_1, 180), rows_area(LIST_VIEW_2, 180))
    session.wait_for("the right list's end", lambda: session.crop(tails[0]) == session.crop(tails[1]), timeout)
    filled = session.crop(LIST_ROWS)
    header_before = session.crop(HEADER_TEST)
    print("the left list ends as the right list does")

    # Header "test": sorts as text (0, 1, 10, 100, ...) and shows the up arrow.
    session.click(*center(HEADER_TEST))
    session.wait_for("the sort", lambda: session.crop(HEADER_TEST) not in (None, header_before), timeout)
    session.wait_for("the sorted rows", lambda: session.crop(LIST_ROWS) not in (None, filled), timeout)
    print("sorted by column test")


def find_window(screen, process, timeout):
    """The program's window, waiting for it as long as the program runs."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        window = screen.find_window("frmMain", timeout=1.0)
        if window is not None:
            return window
        if process.poll() is not None:
            raise Failure(f"the program ended with exit code {process.returncode} before its window appeared")
    raise Failure("no window named frmMain appeared")


def valgrind_findings(log_text, program):
    """Error records of a valgrind log that involve our code (the sources of this tree, or the
    program's file): definitely lost blocks allocated from it, and memory errors in it."""
    ours = []
    records = re.split(r"\n==\d+== \n", log_text)
    program_name = os.path.basename(program)
    for record in records:
        lines = [re.sub(r"^==\d+== ", "", line) for line in record.splitlines()]
        is_frame = [bool(re.match(r"\s+(at|by) 0x", line)) for line in lines]
        if True not in is_frame:
            continue
        # The record's own stack: the first run of frames (an "Address ... alloc'd" stack may follow).
        first = is_frame.index(True)
        head = " ".join(lines[:first])
        frames = []
        for line, frame in zip(lines[first:], is_frame[first:]):
            if not frame:
                break
            frames.append(line)
        is_definite_leak = "definitely lost in loss record" in head
        is_error = "in loss record" not in head
        if not (is_definite_leak or is_error):
            continue

        def in_program(frame):
            # Frames with debug information name their source file by its full path; frames of
            # libraries without it name their file ("in /usr/lib/...").
            if "vg_replace_malloc" in frame or "vgpreload" in frame:
                return False
            match = re.search(r"\(in ([^)]*)\)$", frame)
            if match:
                return os.path.basename(match.group(1)) == program_name
            match = re.search(r"\(([^()]*):\d+\)$", frame)
            return bool(match) and os.path.isabs(match.group(1)) and \
                os.path.realpath(match.group(1)).startswith(SOURCE_ROOT + os.sep)

        allocator_skipped = [f for f in frames if "vg_replace_malloc" not in f and "vgpreload" not in f]
        # Ours when our code is near the top of the stack (the allocation or the faulty access),
        # not when only main() and the event loop are below a library's own doing.
        if any(in_program(frame) for frame in allocator_skipped[:6]):
            ours.append("\n".join(lines))
    return ours


def main(program, mode):
    command = [program]
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    workdir = tempfile.mkdtemp(prefix="lvbench-leak-")
    valgrind_log = os.path.join(workdir, "valgrind.log")
    stderr_path = os.path.join(workdir, "stderr.txt")
    timeout = 60
    if mode == "valgrind":
        valgrind = shutil.which("valgrind")
        if valgrind is None:
            print("valgrind is not installed: skipped")
            return SKIPPED
        command = [valgrind, "--leak-check=full", "--errors-for-leak-kinds=definite", "--error-exitcode=99",
                   "--num-callers=30", "--fullpath-after=", f"--log-file={valgrind_log}", program]
        timeout = 120
    elif mode == "sanitizer":
        # Leaks on; strict string checks off, as libxkbcommon-x11 hands strndup() a buffer without
        # a terminating zero while Qt connects to the display (a false report that ends the program).
        # Later settings win over the inherited ones.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=1",
                                                     "strict_string_checks=0"]))
        lsan = env.get("LSAN_OPTIONS", "")
        if "suppressions=" not in lsan:
            env["LSAN_OPTIONS"] = ":".join(filter(None, [lsan, f"suppressions={os.path.abspath(SUPPRESSIONS)}"]))
    else:
        print(f"unknown mode {mode!r}: sanitizer or valgrind")
        return 2

    screen = VirtualDisplay()
    process = None
    try:
        env["DISPLAY"] = screen.name
        with open(stderr_path, "wb") as stderr:
            process = subprocess.Popen(command, env=env, stderr=stderr)
            window = find_window(screen, process, timeout)
            session = Session(screen, window, env)
            started = time.monotonic()
            drive(session, timeout)
            if session.crop(LIST_VIEW_1) is None:
                raise Failure("the window is gone after the clicks")
            if process.poll() is not None:
                raise Failure(f"the program ended by itself with exit code {process.returncode}")
            screen.close_window(window)
            try:
                code = process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                raise Failure("the program did not end after its window was closed")
            print(f"exit code {code} after {time.monotonic() - started:.1f} s")

        stderr_text = open(stderr_path, errors="replace").read()
        if mode == "sanitizer":
            if "LeakSanitizer" in stderr_text or "AddressSanitizer" in stderr_text or "runtime error:" in stderr_text:
                raise Failure("the sanitizer reported:\n" + stderr_text)
            if code != 0:
                raise Failure(f"exit code {code}")
        else:
            log_text = open(valgrind_log, errors="replace").read()
            summary = re.findall(r"(definitely lost:.*|indirectly lost:.*|possibly lost:.*|ERROR SUMMARY:.*)", log_text)
            print("valgrind: " + "; ".join(line.strip() for line in summary))
            ours = valgrind_findings(log_text, program)
            if ours:
                raise Failure("valgrind found in our code:\n\n" + "\n\n".join(ours))
            # 99 also counts definite leaks inside system libraries, which are not ours to fix.
            if code not in (0, 99):
                raise Failure(f"exit code {code}")
            if code == 99:
                print("valgrind counted errors outside our code only (see the summary above)")
        print("no leak")
        return 0
    except Failure as failure:
        print(failure)
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        for path in (stderr_path, valgrind_log):
            if os.path.exists(path) and os.path.getsize(path) and str(failure).find(path) < 0:
                print(f"--- {os.path.basename(path)} (last lines)")
                print("".join(open(path, errors="replace").readlines()[-60:]))
        return 1
    finally:
        screen.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
