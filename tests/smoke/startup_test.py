"""The real program where it cannot start: without a usable display, and with too little memory. Each
case must end with exit code 1 (no abort, no core dump) and one line on standard error that says
why; a limit that leaves enough memory must give a window whose first Populate! fills the list and
that closes.

usage: startup_test.py PROGRAM display|memory
"""

import os
import re
import resource
import subprocess
import sys
import tempfile
import time

from leak_test import BUTTON_1, LBL_TIME, LIST_VIEW_1, Failure, Session, center, rows_area, shows_text
from xsession import VirtualDisplay

TIMEOUT_S = 30
KIB = 1024

# (what, environment changes: a value of None removes the variable)
DISPLAY_CASES = [
    ("no DISPLAY", {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}),
    ("a display that does not exist", {"DISPLAY": ":99999", "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}),
    ("a DISPLAY that is no display name", {"DISPLAY": "garbage", "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}),
    # With a runtime folder, as a desktop session has: without one libwayland says so on a line of
    # its own.
    ("a Wayland display that does not exist", {"DISPLAY": None, "WAYLAND_DISPLAY": "no-such-wayland-display",
                                               "QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": "RUNTIME"}),
]


def environment(changes):
    env = dict(os.environ)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def limit_address_space(kib):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kib * KIB, kib * KIB))
        # No core file, whatever happens.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def expect_refusal(program, what, env, preexec, expected_words):
    """The program ends by itself with exit code 1 and one line naming the cause."""
    try:
        result = subprocess.run([program], env=env, preexec_fn=preexec, capture_output=True, text=True,
                                timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        print(f"{what}: the program did not end within {TIMEOUT_S} s")
        return False
    lines = result.stderr.splitlines()
    print(f"{what}: exit code {result.returncode}, standard error {lines}")
    ok = result.returncode == 1 and len(lines) == 1 and all(word in lines[0] for word in expected_words)
    if not ok:
        print(f"{what}: expected exit code 1 and one line with {expected_words}")
    return ok


def display_cases(program):
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        results = []
        for what, changes in DISPLAY_CASES:
            changes = {name: runtime if value == "RUNTIME" else value for name, value in changes.items()}
            results.append(expect_refusal(program, what, environment(changes), no_core,
                                          ["no display could be opened", "xvfb-run -a"]))
    return all(results)


def first_fill_works(program, kib):
    """Under ulimit -v kib the program either refuses to start, or its window's first Populate!
    (the 10000 rows it starts with) fills the left list without an error box. Answers (passed,
    refused)."""
    screen = VirtualDisplay()
    process = None
    try:
        env = environment({"DISPLAY": screen.name, "QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None})
        process = subprocess.Popen([program], env=env, preexec_fn=limit_address_space(kib), stderr=subprocess.PIPE,
                                   text=True)
        # Until the window shows or the program ends, whichever comes first.
        deadline = time.monotonic() + TIMEOUT_S
        window = None
        while window is None and process.poll() is None and time.monotonic() < deadline:
            window = screen.find_window("frmMain", timeout=0.2)
        if window is None:
            try:
                _, stderr = process.communicate(timeout=TIMEOUT_S)
            except subprocess.TimeoutExpired:
                print(f"ulimit -v {kib}: no window, and the program did not end")
                return False, False
            lines = stderr.splitlines()
            refused = process.returncode == 1 and len(lines) == 1 and "too little memory to start" in lines[0]
            print(f"ulimit -v {kib}: no window, exit code {process.returncode}, standard error {lines}")
            return refused, refused
        session = Session(screen, window, env)
        session.click(*center(BUTTON_1))
        try:
            session.wait_for("the time of the first fill", lambda: shows_text(session, LBL_TIME), TIMEOUT_S)
        except Failure as failure:
            print(f"ulimit -v {kib}: {failure}")
            return False, False
        # The error box is titled with the program file's name.
        if screen.find_window(os.path.basename(program), timeout=1.0) is not None:
            print(f"ulimit -v {kib}: the first Populate! ended in an error box")
            return False, False
        if not shows_text(session, rows_area(LIST_VIEW_1)):
            print(f"ulimit -v {kib}: the left list shows no rows after the first Populate!")
            return False, False
        screen.close_window(window)
        try:
            code = process.wait(timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            print(f"ulimit -v {kib}: the window did not close")
            return False, False
        print(f"ulimit -v {kib}: the first Populate! filled the list, exit code {code} after the close")
        return code == 0, False
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        screen.close()


def smallest_limit_to_start(refusal):
    """From a refusal's line ("allows L MiB, U MiB of it in use, which leaves F MiB; starting needs N
    MiB: ..."), the smallest address space limit, in KiB, that would start: what is in use and what
    starting needs, which does not grow with the limit."""
    numbers = [int(word) for word in re.findall(r"(\d+) MiB", refusal)]
    limit_mib, in_use_mib, free_mib, needed_mib = numbers[:4]
    assert limit_mib == in_use_mib + free_mib and free_mib < needed_mib, refusal
    return (in_use_mib + needed_mib) * KIB + 4 * KIB


def memory_cases(program):
    # 200000 KiB leaves less than starting needs on any machine: a clear refusal.
    results = [expect_refusal(program, "ulimit -v 200000", environment({"DISPLAY": ":99999"}),
                              limit_address_space(200000), ["too little memory to start", "ulimit -v"])]
    # Near what starting needs, the program refuses or its window can do its first fill: never a
    # window whose first Populate! runs out of memory. Just above the smallest limit it starts under,
    # and with ample room, it must start.
    refusal = subprocess.run([program], env=environment({"DISPLAY": ":99999"}), preexec_fn=limit_address_space(200000),
                             capture_output=True, text=True, timeout=TIMEOUT_S).stderr
    for kib, must_start in ((268000, False), (290000, False), (320000, False),
                            (smallest_limit_to_start(refusal), True), (1024 * KIB, True)):
        passed, refused = first_fill_works(program, kib)
        results.append(passed and not (must_start and refused))
    return all(results)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in ("display", "memory"):
        print(__doc__)
        sys.exit(2)
    run = display_cases if sys.argv[2] == "display" else memory_cases
    sys.exit(0 if run(sys.argv[1]) else 1)
