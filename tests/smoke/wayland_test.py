"""The real program and the form's window-state tests natively on Wayland (QT_QPA_PLATFORM=wayland),
under weston's headless backend with its software renderer, in a private runtime folder.

usage: wayland_test.py program PROGRAM DRIVER
       wayland_test.py suite TEST_PROGRAM GTEST_FILTER

program: PROGRAM runs with DRIVER (a library the test loads into it) asking for maximises and
    restores; it must map its 517 x 409 window, be maximised and restored to 517 x 409 each time,
    and end with exit code 0 when the driver closes its window, without a protocol error on the way.
suite: TEST_PROGRAM runs the Google Test cases GTEST_FILTER names on the compositor.

Skipped (exit code 77) only where weston is not installed or its headless backend cannot start.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
START_TIMEOUT_S = 20
RUN_TIMEOUT_S = 120
SOCKET = "lvbench-test"


class Compositor:
    """weston on its headless backend, its socket in a runtime folder of its own."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="lvbench-wayland-")
        os.chmod(self.runtime, 0o700)
        self.log = os.path.join(self.runtime, "weston.log")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--no-config", f"--socket={SOCKET}",
             "--width=1280", "--height=1024", "--idle-time=0", f"--log={self.log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = os.path.join(self.runtime, SOCKET)
        deadline = time.monotonic() + START_TIMEOUT_S
        while not os.path.exists(socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.started = False
                return
            time.sleep(0.05)
        self.started = True

    def environment(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
        env.pop("DISPLAY", None)
        # In a sanitizer build: what Qt's Wayland platform keeps until exit is suppressed by the
        # library it comes through, which only the slow unwinder finds past the code of the
        # platform plugin (unloaded by then, so unnamed).
        env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), "fast_unwind_on_malloc=0"]))
        return env

    def log_text(self):
        try:
            with open(self.log, errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def run(command, env):
    try:
        result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=RUN_TIMEOUT_S)
    except subprocess.TimeoutExpired as timeout:
        output = (timeout.stdout or b"").decode(errors="replace") + (timeout.stderr or b"").decode(errors="replace")
        print(output)
        print(f"{command[0]} did not end within {RUN_TIMEOUT_S} s")
        return None, output
    output = result.stdout + result.stderr
    print(output)
    return result.returncode, output


def program_case(compositor, program, driver):
    env = compositor.environment()
    env["LD_PRELOAD"] = driver
    # A sanitizer build's runtime comes with the program, not first in the preload list.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    code, output = run([program], env)
    if code is None:
        return 1
    if "Protocol error" in output or "fatal error" in output:
        print("the Wayland connection ended with a protocol error")
        return 1
    if "window-state driver: closing the window" not in output:
        print("the driver did not get to the end")
        return 1
    # weston maximises any window asked to be; a refusal there is ours.
    if ": refused," in output:
        print("a maximise did not take effect")
        return 1
    print(f"exit code {code}")
    return 0 if code == 0 else 1


def suite_case(compositor, test_program, gtest_filter):
    code, output = run([test_program, f"--gtest_filter={gtest_filter}"], compositor.environment())
    if code is None:
        return 1
    if "Protocol error" in output:
        print("the Wayland connection ended with a protocol error")
        return 1
    return 0 if code == 0 else 1


def main(mode, target, extra):
    if shutil.which("weston") is None:
        print("weston is not installed")
        return SKIPPED
    compositor = Compositor()
    try:
        if not compositor.started:
            print("weston's headless backend did not start:\n" + compositor.log_text())
            return SKIPPED
        if mode == "program":
            return program_case(compositor, target, extra)
        return suite_case(compositor, target, extra)
    finally:
        compositor.close()


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("program", "suite"):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
