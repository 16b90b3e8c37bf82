# Sourced by ./run, ./test, ./bench and ./fuzz: the one configure-and-build step.
#
#   lvbench_build FOLDER [CMAKE_OPTION...] [--target TARGET]...
#
# Configures FOLDER from this tree with the options given (Ninja when the folder is new and Ninja is
# there; a configured folder keeps its generator) and builds the targets named, or all. Configuring
# again each time is cheap and picks up a changed option. The configure step shows only its warnings
# and errors; the build's output goes to stdout. The build runs in parallel: as many jobs as the build
# tool chooses, or CMAKE_BUILD_PARALLEL_LEVEL when that is set.
lvbench_build() {
  local build=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
      targets+=(--target "$2")
      shift 2
    else
      options+=("$1")
      shift
    fi
  done
  local generator=()
  [ -f "$build/CMakeCache.txt" ] || { command -v ninja >/dev/null && generator=(-G Ninja); }
  # Explicit returns: a caller's `if ! lvbench_build ...` switches off set -e in here.
  cmake -S . -B "$build" "${generator[@]}" "${options[@]}" >/dev/null || return
  local parallel=(--parallel)
  # Without --parallel, cmake takes the job count from CMAKE_BUILD_PARALLEL_LEVEL.
  [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] && parallel=()
  cmake --build "$build" "${parallel[@]}" "${targets[@]}"
}
