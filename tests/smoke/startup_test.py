"""The real program where it cannot start: without a usable display, and with too little memory. Each
case must end with exit code 1 (no abort, no core dump) and one line on standard error that says
why; a limit that leaves enough memory must give a window that works and closes.

usage: startup_test.py PROGRAM display|memory
"""

import os
import resource
import subprocess
import sys
import tempfile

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


def memory_cases(program):
    # 200000 KiB leaves less than starting needs on any machine: a clear refusal.
    ok = expect_refusal(program, "ulimit -v 200000", environment({"DISPLAY": ":99999"}),
                        limit_address_space(200000), ["too little memory to start", "ulimit -v"])
    # Enough room: the window shows, takes the close, and the program ends with exit code 0.
    screen = VirtualDisplay()
    try:
        env = environment({"DISPLAY": screen.name, "QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None})
        kib = 1024 * KIB
        process = subprocess.Popen([program], env=env, preexec_fn=limit_address_space(kib))
        window = screen.find_window("frmMain", timeout=TIMEOUT_S)
        if window is None:
            process.kill()
            print(f"ulimit -v {kib}: no window")
            return False
        screen.close_window(window)
        try:
            code = process.wait(timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            process.kill()
            print(f"ulimit -v {kib}: the window did not close")
            return False
        print(f"ulimit -v {kib}: the window showed and closed, exit code {code}")
        return ok and code == 0
    finally:
        screen.close()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in ("display", "memory"):
        print(__doc__)
        sys.exit(2)
    run = display_cases if sys.argv[2] == "display" else memory_cases
    sys.exit(0 if run(sys.argv[1]) else 1)
