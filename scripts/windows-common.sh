# Shared by the Windows scripts: the cross compilers and Wine, the two targets, the DLLs and their
# checks. Sourced after common.sh.

# Debian packages of the Windows builds and their run under Wine (wine32 is of the i386
# architecture, which dpkg must know first); the builds read Xbyak's header too, which is the
# same for every target.
WINDOWS_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 googletest
  libxbyak-dev)

# Each target: name, toolchain file, binutils prefix, PE format, build folder, Wine loader.
WINDOWS_TARGETS=(
  "32 cmake/mingw-i686.cmake i686-w64-mingw32 pei-i386 build/windows wine"
  "64 cmake/mingw-x86_64.cmake x86_64-w64-mingw32 pei-x86-64 build/windows64 /usr/lib/wine/wine64"
)

# Each DLL the build makes: file name (in the build's library folder), the file of its exports.
WINDOWS_DLLS=(
  "Tarvenix.dll tests/api/exported_symbols.txt"
  "TarvenixEngine.dll tests/engines/exported_symbols.txt"
)

# The build targets of those DLLs.
WINDOWS_DLL_TARGETS=(tarvenix tarvenix_engine)

# The only DLLs a Tarvenix DLL may import: the system's own and the C runtime.
WINDOWS_ALLOWED_IMPORTS=(KERNEL32.dll msvcrt.dll)

ensure_windows_packages() {
  local missing=()
  for p in "${WINDOWS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:"
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# configure_windows TOOLCHAIN DIR LOADER: the DLL, and the export-level tests run by LOADER.
configure_windows() {
  cmake -S "$ROOT" -B "$ROOT/$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/$1" -DCMAKE_CROSSCOMPILING_EMULATOR="$3" \
    -DTARVENIX_BUILD_TESTS=OFF -DTARVENIX_BUILD_FRONTEND=OFF -DTARVENIX_BUILD_BENCH=OFF \
    -DTARVENIX_BUILD_WINDOWS_TESTS=ON >/dev/null
}

# The import table's DLL names of a PE file, one a line.
dll_imports() { "$1-objdump" -p "$2" | awk '/DLL Name:/{print $3}' | sort -u; }

# The export table's names of a PE file, one a line.
dll_exports() {
  "$1-objdump" -p "$2" |
    awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^\t\[/{print $NF} on && /^$/{on=0}' | sort
}

# check_dll PREFIX FORMAT DLL EXPORTS: the format, exactly the exports of the list (undecorated
# names also in the import library), and no import beyond the allowed ones.
check_dll() {
  local prefix="$1" format="$2" dll="$3" expected="$4" name
  name=$(basename "$dll")
  [ -f "$dll" ] || { echo "$name: not built"; return 1; }
  local headers
  headers=$("$prefix-objdump" -p "$dll")
  grep -q "file format $format" <<<"$headers" || { echo "$name: not $format"; return 1; }
  local implib="${dll%/*}/lib${name%.dll}.dll.a"
  [ -f "$implib" ] || { echo "$name: no import library $implib"; return 1; }
  # cdecl: the import library names each function with no @bytes of stdcall.
  local decorated
  decorated=$("$prefix-nm" "$implib" | grep -E ' T _?[A-Za-z_]+@[0-9]+$' || true)
  [ -z "$decorated" ] || { echo "$name: stdcall-decorated names:"; echo "$decorated"; return 1; }
  local exports
  exports=$(dll_exports "$prefix" "$dll")
  if [ "$exports" != "$(sort "$ROOT/$expected")" ]; then
    echo "$name: exports differ from $expected:"
    diff <(sort "$ROOT/$expected") <(echo "$exports") || true
    return 1
  fi
  local import unexpected=()
  for import in $(dll_imports "$prefix" "$dll"); do
    [[ " ${WINDOWS_ALLOWED_IMPORTS[*]} " == *" $import "* ]] || unexpected+=("$import")
  done
  [ ${#unexpected[@]} -eq 0 ] || { echo "$name: imports ${unexpected[*]}"; return 1; }
  echo "$name ($format): exactly the $(echo "$exports" | wc -l) exports of $expected, imports only ${WINDOWS_ALLOWED_IMPORTS[*]}"
}

# Wine headless, quiet, with a prefix of its own under build/ (made once: the first start is slow).
prepare_wine() {
  export WINEPREFIX="$ROOT/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
  # One server for the whole run, so that tests started side by side do not each start a
  # server or join one that is leaving; its services start here, on no test's output, as a
  # service started by a test would hold that test's output open and ctest would wait on it.
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
