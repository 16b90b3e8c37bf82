#!/usr/bin/env bash
# A Debian root of another release in a folder, made with Debian's mmdebstrap from the archive this
# machine's own package sources name, to build, run and test the project there. Needs root.
#
#   scripts/debian-root.sh create ROOT SUITE
#       makes a fresh minimal root of SUITE (trixie, bookworm, ...) in ROOT; a ROOT left by an
#       earlier run is removed first (refused while anything is mounted under it)
#   scripts/debian-root.sh install ROOT GROUP...
#       installs the groups of scripts/deps.sh in ROOT, as the project's scripts do there
#   scripts/debian-root.sh run [--bind DIR]... [--copy DIR:TO]... [--offline] ROOT COMMAND [ARG...]
#       runs COMMAND as root in ROOT, with /proc, /sys, /dev, /dev/pts and a /dev/shm of its own
#       mounted, each DIR of this machine bound at the same path, --copy's DIR's files that are
#       not ignored by Git copied to TO in ROOT (what a clean checkout holds, without build
#       folders), and, with --offline, a network of its own with the loopback only (so its X
#       displays and bus addresses, abstract sockets, are apart from this machine's too)
#
# COMMAND runs in mount, PID and IPC namespaces of its own: whatever it mounts or starts (the
# root's mounts, a display server, a bus, a compositor) ends with it, on success, on failure and
# when this script is killed, and nothing of it is left on this machine. Its environment is a clean
# one: PATH, HOME, LANG=C.UTF-8, TERM, CI, and PYTHONDONTWRITEBYTECODE, so that Python leaves no
# caches in a folder bound from this machine.
set -euo pipefail

die() {
  echo "debian-root.sh: $*" >&2
  exit 2
}

# The archive URIs this machine's sources name for its release, its updates and its security
# updates, as "URI SUITE-SUFFIX" lines (SUFFIX empty, -updates or -security), from deb822 .sources
# files and one-line sources.list entries alike.
host_archives() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "this machine's /etc/os-release names no release"
  {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      # One stanza a paragraph: its Types, URIs and Suites.
      awk -v RS= '{
        types = ""; uris = ""; suites = ""; enabled = 1
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^[ \t]*#/) continue
          if (match(line, /^Types:[ \t]*/)) types = substr(line, RLENGTH + 1)
          else if (match(line, /^URIs:[ \t]*/)) uris = substr(line, RLENGTH + 1)
          else if (match(line, /^Suites:[ \t]*/)) suites = substr(line, RLENGTH + 1)
          else if (line ~ /^Enabled:[ \t]*no/) enabled = 0
        }
        if (!enabled || types !~ /(^|[ \t])deb([ \t]|$)/) next
        nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) if (u[i] != "" && s[j] != "") print u[i], s[j]
      }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$file" ] || continue
      # deb [options] URI SUITE COMPONENT...
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" | awk '$1 == "deb" { print $2, $3 }'
    done
  } | awk -v c="$codename" '$2 == c { print $1, "" } $2 == c "-updates" { print $1, "-updates" }
                            $2 == c "-security" || $2 == c "/updates" { print $1, "-security" }' | sort -u
}

# Everything mounted at or under a folder, deepest first.
mounts_under() {
  local dir
  dir=$(realpath -m "$1")
  awk -v d="$dir" '{ gsub(/\\040/, " ", $5); if ($5 == d || index($5, d "/") == 1) print $5 }' /proc/self/mountinfo |
    sort -r
}

create() {
  [ $# -eq 2 ] || die "usage: create ROOT SUITE"
  local root=$1 suite=$2
  if [ -e "$root" ]; then
    [ -z "$(mounts_under "$root")" ] || die "$root has mounts under it, left by a run in progress: $(mounts_under "$root" | tr '\n' ' ')"
    echo "Removing the root left at $root" >&2
    rm -rf --one-file-system "$root"
  fi
  local archives=() uri suffix
  while read -r uri suffix; do
    archives+=("deb $uri $suite$suffix main")
  done < <(host_archives)
  [ ${#archives[@]} -gt 0 ] || die "this machine's package sources name no archive for its own release"
  mkdir -p "$(dirname "$root")"
  # shellcheck source=scripts/deps.sh
  source "$(dirname "$0")/deps.sh"
  lvbench_install_deps ci
  # minbase: essential packages and apt, as on a fresh minimal system; the project's scripts
  # install the rest. Each release's keyring knows the keys of the release before and after it.
  mmdebstrap --variant=minbase --mode=root --quiet --aptopt='Acquire::Retries "3"' "$suite" "$root" "${archives[@]}"
}

# The namespaces' first process: mounts the root's file systems, runs the command in the root and
# unmounts again. When it ends, the kernel ends every other process of the PID namespace.
inside() {
  local root=$1 offline=$2
  shift 2
  local binds=() copies=()
  while [ "$1" != -- ]; do
    case $1 in
      bind=*) binds+=("${1#bind=}") ;;
      copy=*) copies+=("${1#copy=}") ;;
    esac
    shift
  done
  shift
  inside_root=$root
  unmount_all() {
    local target
    while read -r target; do
      umount -l "$target" 2>/dev/null || true
    done < <(mounts_under "$inside_root")
  }
  trap unmount_all EXIT
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys" 2>/dev/null || mount -o bind,ro /sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  # Its own shared memory, cleared when it ends (X servers and Qt use it)
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  local dir copy to
  for dir in "${binds[@]}"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
  done
  for copy in "${copies[@]}"; do
    dir=${copy%%:*} to=${copy#*:}
    rm -rf --one-file-system "${root:?}$to"
    mkdir -p "$root$to"
    # Whoever owns the checkout, its files are listed (safe.directory); a tree that is no checkout
    # is copied whole but for its build folders.
    if git -c safe.directory="$dir" -C "$dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      git -c safe.directory="$dir" -C "$dir" ls-files -z --cached --others --exclude-standard |
        (cd "$dir" && tar --null --no-recursion -T - -cf -) | tar -xf - -C "$root$to"
    else
      tar --exclude=./build --exclude=./.git -C "$dir" -cf - . | tar -xf - -C "$root$to"
    fi
  done
  [ "$offline" = 1 ] && ip link set lo up
  local status=0
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" PYTHONDONTWRITEBYTECODE=1 ${CI:+CI="$CI"} "$@" || status=$?
  return "$status"
}

run() {
  local binds=() offline=0
  while [ $# -gt 0 ]; do
    case $1 in
      --bind) [ -d "${2:-}" ] || die "--bind needs a folder"; binds+=("bind=$(realpath "$2")"); shift 2 ;;
      --copy) [[ ${2:-} == *:/* ]] || die "--copy needs DIR:/PATH"; binds+=("copy=$(realpath "${2%%:*}"):${2#*:}"); shift 2 ;;
      --offline) offline=1; shift ;;
      *) break ;;
    esac
  done
  [ $# -ge 2 ] || die "usage: run [--bind DIR]... [--copy DIR:TO]... [--offline] ROOT COMMAND [ARG...]"
  local root
  root=$(realpath "$1")
  shift
  [ -x "$root/usr/bin/env" ] || die "$root is not a root made by create"
  local net=()
  [ "$offline" = 1 ] && net=(--net)
  # unshare holds back SIGTERM and SIGINT while it waits, and the namespaces' first process takes
  # no signal it has no handler for: a signal to this script ends unshare with SIGKILL, upon which
  # (--kill-child) the kernel ends the first process and with it every process of the namespaces,
  # and their mounts go with the mount namespace. Standard input stays the command's.
  unshare --mount --propagation private --pid --ipc "${net[@]}" --fork --kill-child \
    "$(realpath "$0")" __inside "$root" "$offline" "${binds[@]}" -- "$@" <&0 &
  unshare_pid=$!
  trap 'kill -KILL "$unshare_pid" 2>/dev/null; wait "$unshare_pid" 2>/dev/null; exit 143' TERM INT HUP
  local status=0
  wait "$unshare_pid" || status=$?
  return "$status"
}

install_groups() {
  [ $# -ge 2 ] || die "usage: install ROOT GROUP..."
  local root=$1
  shift
  local here
  here=$(cd "$(dirname "$0")" && pwd)
  mkdir -p "$root/root/lvbench-deps"
  cp "$here/deps.sh" "$root/root/lvbench-deps/deps.sh"
  run "$root" /bin/bash -c 'source /root/lvbench-deps/deps.sh && lvbench_install_deps "$@"' deps "$@"
}

[ "$(id -u)" -eq 0 ] || die "needs root (mounts and chroot)"
command=${1:-}
[ $# -gt 0 ] && shift
case $command in
  create) create "$@" ;;
  install) install_groups "$@" ;;
  run) run "$@" ;;
  __inside) inside "$@" ;;
  *) die "usage: create ROOT SUITE | install ROOT GROUP... | run [--bind DIR]... [--copy DIR:TO]... [--offline] ROOT COMMAND [ARG...]" ;;
esac
