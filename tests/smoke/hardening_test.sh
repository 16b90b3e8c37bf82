#!/bin/sh
# hardening_test.sh PROGRAM: the program has the hardening an optimised build gives it, as Debian's
# hardening-check reports it: PIE, stack protector, fortified functions, read-only relocations and
# immediate binding. The tool's other checks (control-flow protection, and in newer versions branch
# protection, an arm64 feature) are for flags the build does not add, so each one the installed tool
# knows is switched off. Exit code 77 (skipped) without hardening-check.
command -v hardening-check >/dev/null || { echo 'no hardening-check'; exit 77; }
required=" --nopie --nostackprotector --nofortify --norelro --nobindnow "
others=
for option in $(hardening-check --help 2>&1 | grep -o -- '--no[a-z]*' | sort -u); do
  case "$required" in
    *" $option "*) ;;
    *) others="$others $option" ;;
  esac
done
# shellcheck disable=SC2086 # one word per option
exec hardening-check $others "$1"
