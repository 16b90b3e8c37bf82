# Sourced by ./run, ./test, ./bench and ./fuzz: the one list of Debian packages the project needs, in
# groups by what needs them, and the step that installs whichever packages of some groups are missing.
# A command names the groups it needs: `lvbench_install_deps build run`.

# Building the program: compiler, CMake and Ninja, Qt Widgets (Qt's platform plugins, offscreen for
# the icon rendered at build time and xcb for the window, come with it).
LVBENCH_PACKAGES_BUILD=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # Qt's private headers: the window's close requests that Qt drops while an error box is open,
  # and Qt's platform accessibility, switched on by the GUI tests of accessibility
  qt6-base-private-dev
  # libxcb: what a form tells the X11 window manager that Qt does not (its Motif hints)
  libxcb1-dev
)

# Running it: a face with the metrics the form was laid out in, Qt's platform plugin for a Wayland
# desktop (without it Qt falls back to XWayland, or aborts where there is none), and a virtual
# display for a machine without one (xvfb-run needs xauth).
LVBENCH_PACKAGES_RUN=(
  fonts-liberation
  qt6-wayland
  xvfb xauth
)

# The test suites, on top of building and running.
LVBENCH_PACKAGES_TEST=(
  googletest libgtest-dev libgmock-dev
  # tools to drive and photograph the real window
  x11-utils xdotool imagemagick
  # accessibility bus, and a client to read the window from outside
  at-spi2-core dbus dbus-x11 python3-pyatspi
  # the install test checks the desktop entry
  desktop-file-utils
  # the smoke test finds and closes the real window through Xlib
  python3 python3-xlib
  # the leak check of the real program in the normal build
  valgrind
  # the real program on a headless Wayland compositor, and under X window managers (openbox, and
  # Xfce's xfwm4, which maximises a window that cannot be resized)
  weston openbox xfwm4
  # the hardening of the built program, as Debian checks a package's (hardening-check), and the
  # manual page's check
  devscripts man-db
)

# The Debian package (./package): Debian's packaging tools (dpkg-buildpackage checks that
# build-essential is installed) and its package checker.
LVBENCH_PACKAGES_PACKAGE=(
  build-essential debhelper dpkg-dev fakeroot lintian
)

# The libFuzzer targets: clang with its sanitizer and fuzzer runtimes (the release's default clang,
# whichever version that is).
LVBENCH_PACKAGES_FUZZ=(
  clang libclang-rt-dev
)

# The benchmarks, on top of building and running (the start-up benchmarks start the program on a
# private Xvfb).
LVBENCH_PACKAGES_BENCH=(
  libbenchmark-dev
  # the start-up benchmarks: a window manager on their private X server, and Xlib to watch it
  openbox libx11-dev
)

# The benchmark report (./bench --report), on top of the benchmarks: the other toolkits whose lists
# it measures ours against, each in a small program of tests/bench/peers, and Debian's matplotlib
# for the plots.
LVBENCH_PACKAGES_REPORT=(
  # GTK 4's column view and GTK 3's tree view
  libgtk-4-dev libgtk-3-dev
  # FLTK's browser and table
  libfltk1.3-dev
  # Swing's table, under Xvfb: the release's default JDK, whole (the headless one has no X11 AWT)
  default-jdk
  # Qt Quick's table view, on its software renderer
  qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
  # Dear ImGui's table, drawn through GLFW with Mesa's software OpenGL
  libimgui-dev libglfw3-dev libgl1-mesa-dri
  # Tk's treeview, a script that tclsh runs (tk8.6 brings only wish)
  tcl8.6 tk8.6
  python3 python3-matplotlib
)

# CI's second run of the tests, in a fresh root of the other release (scripts/debian-root.sh):
# Debian's tool that makes the root, and ip for the loopback of the tests' own network namespace.
LVBENCH_PACKAGES_CI=(
  mmdebstrap iproute2
)

lvbench_install_deps() {
  local wanted=() missing=() group list pkg
  for group in "$@"; do
    list="LVBENCH_PACKAGES_${group^^}"
    if ! declare -p "$list" >/dev/null 2>&1; then
      echo "lvbench_install_deps: no package group '$group' in scripts/deps.sh" >&2
      return 2
    fi
    list="$list[@]"
    wanted+=("${!list}")
  done
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  # sudo drops the environment, so the setting goes on the command itself. Another program may hold
  # the package manager's lock (automatic updates just after boot): both steps wait for it, up to
  # 10 minutes, and say so. apt-get install waits by itself (DPkg::Lock::Timeout) and prints that it
  # does; apt-get update does not wait for its lists' lock, so it is tried again every 5 s.
  # A download that fails on the way is tried again.
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
  local output waited=0
  until output=$("${apt[@]}" update -q 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$output" || [ "$waited" -ge 600 ]; then
      break # a failed update leaves the package lists as they were, as the install may still work
    fi
    [ "$waited" -eq 0 ] && echo "Waiting up to 10 minutes for the package manager's lock: $(grep -m1 'Could not get lock' <<<"$output" | sed 's/^E: //')" >&2
    sleep 5
    waited=$((waited + 5))
  done
  printf '%s\n' "$output" >&2
  "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}" >&2
}
