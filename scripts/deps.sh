# Sourced by ./test, ./run, ./bench and ./fuzz: the one list of Debian packages the project needs,
# and the step that installs whichever of them are missing.

LVBENCH_PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Qt's platform accessibility, switched on by the GUI tests of accessibility
  qt6-base-private-dev
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # Qt Widgets
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # a display for the real window, and tools to drive and photograph it
  xvfb xauth x11-utils xdotool imagemagick
  # a face with the metrics the form was laid out in
  fonts-liberation
  # accessibility bus, and a client to read the window from outside
  at-spi2-core dbus dbus-x11 python3-pyatspi
  # the install test checks the desktop entry
  desktop-file-utils
  # the smoke test finds and closes the real window through Xlib
  python3 python3-xlib
  # the leak check of the real program in the normal build
  valgrind
  # the start-up benchmarks: a window manager on their private X server, and Xlib to watch it
  openbox libx11-dev
)

lvbench_install_deps() {
  local missing=() pkg
  for pkg in "${LVBENCH_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  # sudo drops the environment, so the setting goes on the command itself.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2 || true
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}
