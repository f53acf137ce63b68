# shellcheck shell=bash disable=SC2034
# Shared by the quick-start scripts: the packages each job needs, the --jobs option, and the
# configuration of a build. Everything but a job's own results goes to standard error.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# job_packages JOB: the Debian packages one job needs, one job per line of the table. A new job
# adds its line here and calls ensure_packages "$(job_packages NAME)".
job_packages() {
  # Every job builds the library, whose machine code is written with Xbyak's header.
  local build="cmake ninja-build g++ pkg-config libxbyak-dev"
  # The program's console edits lines with libedit and reads the terminal's colours by terminfo.
  local calculator="$build qt6-base-dev libedit-dev libncurses-dev"
  case "$1" in
    calculator) echo "$calculator" ;;
    # The release suite: the program and its terminal test, the unit tests, the benchmarks with
    # their peers, the locale tests, the Debian packages with their build tools and their checker,
    # and the Python package with its suites (Debian's interpreter and libraries, and what the
    # offline pip install builds with) and its benchmark's peer.
    test) echo "$calculator libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev libfparser-dev" \
               "locales python3 dpkg-dev debhelper dh-python lintian python3-dev pybind11-dev python3-numpy" \
               "python3-pandas python3-dask python3-distributed python3-pytest python3-numexpr" \
               "python3-venv python3-setuptools python3-wheel" ;;
    # The same suite under the sanitizers builds no benchmarks and no packages.
    sanitize) echo "$calculator libgtest-dev libgmock-dev locales python3" ;;
    fuzz) echo "$build clang libclang-rt-14-dev" ;;
    # The layout check of the sources needs only the formatter.
    format) echo "clang-format" ;;
    *) echo "job_packages: unknown job '$1'" >&2; return 1 ;;
  esac
}

missing_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

# ensure_packages PACKAGE...: installs the missing ones when root, else names the one command.
ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing" >&2
    # Another apt run holding the lock is waited for rather than failed on.
    apt-get -o DPkg::Lock::Timeout=900 update -qq >&2
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq $missing >&2
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    exit 1
  fi
}

# JOBS: parallel build and test jobs, all cores unless --jobs N is given.
JOBS="$(nproc)"

# take_jobs_option ARG [NEXT]: when ARG is --jobs (with NEXT) or --jobs=N, sets JOBS and sets
# TAKEN to the number of arguments used; otherwise TAKEN=0.
take_jobs_option() {
  local value
  TAKEN=0
  case "$1" in
    --jobs) value="${2:-}"; TAKEN=2 ;;
    --jobs=*) value="${1#--jobs=}"; TAKEN=1 ;;
    *) return 0 ;;
  esac
  if ! [[ "$value" =~ ^[1-9][0-9]*$ ]]; then
    echo "--jobs needs a positive number, not '$value'" >&2
    exit 2
  fi
  JOBS="$value"
}

# configure_build DIR [cmake options...]: configures once; later runs build incrementally.
configure_build() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >&2
  fi
}

# The locale tests need a locale with a decimal comma and other names: made once, when root.
ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  if [ "$(id -u)" -eq 0 ]; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || echo "could not make de_DE.UTF-8; locale tests skip" >&2
  else
    echo "de_DE.UTF-8 is missing; locale tests skip (sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8)" >&2
  fi
}
