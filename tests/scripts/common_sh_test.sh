#!/usr/bin/env bash
# Tests of scripts/common.sh: the --jobs option and the packages each job installs.
# common_sh_test.sh <path of scripts/common.sh>
set -uo pipefail
common="$1"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Parses the arguments in a fresh shell as a script's loop does: "JOBS TAKEN", or "exit N".
parse() {
  bash -c 'source "$1"; shift; take_jobs_option "$@"; echo "$JOBS $TAKEN"' _ "$common" "$@" 2>/dev/null \
    || echo "exit $?"
}

cores="$(nproc)"
# arguments | what parse prints
cases=(
  "--jobs 4|4 2"
  "--jobs=3|3 1"
  "--jobs 12 --console|12 2"
  "--console --jobs 2|$cores 0"
  "--jobs|exit 2"
  "--jobs 0|exit 2"
  "--jobs -1|exit 2"
  "--jobs x|exit 2"
  "--jobs=|exit 2"
  "--jobs 3x|exit 2"
)
for entry in "${cases[@]}"; do
  # shellcheck disable=SC2086
  got="$(parse ${entry%%|*})"
  [ "$got" = "${entry#*|}" ] || fail "take_jobs_option ${entry%%|*}: '$got', expected '${entry#*|}'"
done

packages() {
  bash -c 'source "$1"; job_packages "$2"' _ "$common" "$1"
}
has() { [[ " $1 " == *" $2 "* ]]; }

calculator="$(packages calculator)" || fail "job_packages calculator failed"
for p in qt6-base-dev libedit-dev cmake ninja-build g++; do
  has "$calculator" "$p" || fail "the calculator job lacks $p"
done
# The program needs no test framework, no benchmark or its peers, no fuzzing compiler.
for p in clang libclang-rt-14-dev libbenchmark-dev libmuparser-dev libfparser-dev libgtest-dev lintian; do
  has "$calculator" "$p" && fail "the calculator job installs $p"
done
# Every job that builds the program has all the program needs.
for job in test sanitize; do
  list="$(packages "$job")" || fail "job_packages $job failed"
  for p in $calculator libgtest-dev python3; do
    has "$list" "$p" || fail "the $job job lacks $p"
  done
done
# Every job builds the library, and so reads the assembler's header.
for job in calculator test sanitize fuzz; do
  has "$(packages "$job")" libxbyak-dev || fail "the $job job lacks libxbyak-dev"
done
has "$(packages test)" lintian || fail "the test job lacks lintian"
# The install test builds the Debian packages: the test job has every build dependency the
# source package names (the debhelper sequences come with their helpers' packages).
control="$(dirname "$common")/../debian/control"
build_depends="$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$control" | sed '$d' | sed 's/^Build-Depends://' |
  tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$')"
[ -n "$build_depends" ] || fail "no Build-Depends read from $control"
for p in $build_depends; do
  case "$p" in
    debhelper-compat) p=debhelper ;;
    dh-sequence-python3) p=dh-python ;;
  esac
  has "$(packages test)" "$p" || fail "the test job lacks $p, which the Debian packages' build needs"
done
has "$(packages sanitize)" libbenchmark-dev && fail "the sanitize job builds no benchmarks"
has "$(packages fuzz)" clang || fail "the fuzz job lacks clang"
has "$(packages format)" clang-format || fail "the format job lacks clang-format"
packages nosuchjob >/dev/null 2>&1 && fail "job_packages accepts an unknown job"

[ "$failures" -eq 0 ] || exit 1
echo "common.sh: --jobs and the package lists as expected"
