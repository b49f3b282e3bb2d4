# Shared by scripts/run and scripts/test: Debian packages, configure and build.
set -euo pipefail

MORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MORVANE_BUILD="${MORVANE_BUILD:-$MORVANE_ROOT/build}"

MORVANE_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev fonts-dejavu-core
  libpugixml-dev libcli11-dev libsodium-dev libxlsxwriter-dev libfreexl-dev libzip-dev
  libgtest-dev libbenchmark-dev
  libsqlite3-dev
  clang-format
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

# Every C++ file of the project in the project's style; fails on the first difference.
morvane_check_format() {
  (cd "$MORVANE_ROOT" && git ls-files -z '*.cpp' '*.h' '*.cxx' '*.inc' \
    | xargs -0 clang-format --dry-run --Werror)
}
