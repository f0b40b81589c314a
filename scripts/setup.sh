#!/usr/bin/env bash
# Installs what is missing from Debian's packages, builds, and then either
# opens the window (run), runs every test (test) or builds the Debian
# package (package).
#
#   scripts/setup.sh run      build and start TamselUDP
#   scripts/setup.sh test     build and run all tests: plain, ASan+UBSan, TSan
#   scripts/setup.sh package  build build/package/tamseludp_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    fonts-noto-cjk       # the captions are Chinese
    iproute2 util-linux  # network namespaces for the isolated tests
)

# dpkg-shlibdeps (dpkg-dev) works out the package's library dependencies
# and needs file(1) to find the binaries.
PACKAGE_TOOLS=(dpkg-dev file)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    local preset=$1
    [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset"
    cmake --build --preset "$preset"
}

case "${1:-}" in
run)
    install_missing "${PACKAGES[@]}"
    build default
    exec build/default/src/app/tamseludp
    ;;
test)
    install_missing "${PACKAGES[@]}"
    status=0
    for preset in default asan tsan; do
        echo "=== $preset"
        build "$preset"
        ctest --preset "$preset" || status=1
    done
    exit $status
    ;;
package)
    install_missing "${PACKAGES[@]}" "${PACKAGE_TOOLS[@]}"
    cmake --preset package
    cmake --build --preset package
    rm -f build/package/tamseludp_*.deb
    cpack --preset package
    deb=$(ls build/package/tamseludp_*.deb)
    echo "Package: $(realpath "$deb")"
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
