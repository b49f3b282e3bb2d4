# Shared by scripts/run and scripts/test: Debian packages, configure and build.
set -euo pipefail

MORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MORVANE_BUILD="${MORVANE_BUILD:-$MORVANE_ROOT/build}"

MORVANE_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev fonts-dejavu-core
  libpugixml-dev libcli11-dev libsodium-dev libxlsxwriter-dev libzip-dev
  libgtest-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  clang-format python3 qt6-translations-l10n
  desktop-file-utils appstream xdg-utils shared-mime-info libfile-mimeinfo-perl file
  fonts-liberation2 poppler-utils
  help2man lintian
)

morvane_install_packages() {
  local missing=()
  for p in "${MORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

morvane_build() {
  cmake -S "$MORVANE_ROOT" -B "$MORVANE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$MORVANE_BUILD" --parallel "$(nproc)"
}

# The core library, morvane-cli and their tests (the fuzz corpus replays among
# them) under AddressSanitizer and UndefinedBehaviorSanitizer; no windows, so
# no Qt. Assertions of the code and of the standard library on, at -O1.
MORVANE_SANITIZE_BUILD="${MORVANE_SANITIZE_BUILD:-$MORVANE_ROOT/build-sanitize}"
morvane_build_sanitized() {
  cmake -S "$MORVANE_ROOT" -B "$MORVANE_SANITIZE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DMORVANE_GUI=OFF -DMORVANE_BUILD_BENCH=OFF \
    -DMORVANE_SANITIZE=address,undefined "$@"
  cmake --build "$MORVANE_SANITIZE_BUILD" --parallel "$(nproc)"
}

morvane_test_sanitized() {
  (cd "$MORVANE_SANITIZE_BUILD" &&
    ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure --timeout 900 -j "$(nproc)")
}

# Every C++ file of the project in the project's style; fails on the first difference.
morvane_check_format() {
  (cd "$MORVANE_ROOT" && git ls-files -z '*.cpp' '*.h' '*.cxx' '*.inc' \
    | xargs -0 clang-format --dry-run --Werror)
}
