#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Installs what is missing from Debian's packages, builds, and then either
# opens the window (run), runs every test (test) or builds and checks the
# Debian package (package). Prints one line per step; the output of apt-get,
# cmake and the tests goes to build/setup.log, shown in part when a step fails.
#
#   scripts/setup.sh run [OPTION]...  build and start TamselUDP with OPTIONs
#   scripts/setup.sh test             build and run all tests: plain,
#                                     ASan+UBSan, TSan; check the package
#   scripts/setup.sh package          build build/package/tamseludp_*.deb
#   scripts/setup.sh bench            build and run the benchmarks, clicks
#                                     on a real X display (Xvfb) included
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t FONT_PACKAGES < <(grep -v '^#' packaging/font-packages)

BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    ccache               # compiled objects kept between builds and clones
    lld                  # links the test programs faster than ld.bfd
    qt6-base-dev libgl-dev
    qt6-charts-dev libqt6opengl6-dev  # 图表; Qt6Charts' CMake files need Qt6OpenGL's
    qt6-translations-l10n  # Qt's own texts in the window's language
    qt6-tools-dev qt6-l10n-tools  # the English catalogue: lupdate, lrelease
    libpcap-dev
    libicu-dev           # text encodings (文本编码) through ICU's converters
    libboost-dev         # the checksums of fields: Boost.CRC, header only
    help2man             # the manual page is written from --help
    clang-format-14      # the format test, which the default preset configures
    "${FONT_PACKAGES[@]}"
)
TEST_PACKAGES=(
    iproute2 util-linux  # network namespaces for the isolated tests
    appstream desktop-file-utils man-db
    xvfb xauth           # the window's place on a virtual display at three scales
    dnsutils ntpsec-ntpdig  # real clients (dig, ntpdig) against reply rules
)
# The benchmarks time clicks on a real X display: a virtual one and a
# tool that injects the clicks.
BENCH_PACKAGES=(xvfb xauth xdotool iperf3)
# dpkg-shlibdeps (dpkg-dev) works out the package's library dependencies
# and needs file(1) to find the binaries; reuse asks git which files are
# the project's (without it, it reads the build folders too).
PACKAGE_TOOLS=(dpkg-dev file git lintian reuse appstream desktop-file-utils man-db)

LOG=build/setup.log
TIMES=build/setup.times
mkdir -p build
: >"$LOG"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# step WHAT COMMAND...: runs COMMAND with its output in the log and says how
# long it took; on failure shows where the log is and how it ends, and stops.
step() {
    local started=$SECONDS cpu
    processor_seconds cpu
    echo "$1"
    shift
    if ! "$@" >>"$LOG" 2>&1; then
        echo "Failed. The log is $(realpath "$LOG"); it ends:" >&2
        tail -n 30 "$LOG" | sed 's/^/    /' >&2
        exit 1
    fi
    took $started $cpu
}

# processor_seconds VAR: sets VAR to the processor time (user + system) of
# the commands this script has run so far, in whole seconds. On a machine
# that others share it says more of a step than the time on the clock.
processor_seconds() {
    times >"$TIMES"
    printf -v "$1" '%s' "$(awk 'NR == 2 { split($1 $2, t, /[ms]/); print int(t[1] * 60 + t[2] + t[3] * 60 + t[4]) }' "$TIMES")"
}

# took STARTED CPU: one line with the time since STARTED ($SECONDS then)
# and the processor time since CPU (processor_seconds then).
took() {
    local seconds=$((SECONDS - $1)) cpu
    processor_seconds cpu
    cpu=$((cpu - $2))
    printf '    %dm %02ds (processor %dm %02ds)\n' $((seconds / 60)) $((seconds % 60)) \
        $((cpu / 60)) $((cpu % 60))
}

apt_install() {
    as_root apt-get update &&
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "$@"
}

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    # Each package once, in the order given.
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')
    [ ${#missing[@]} -eq 0 ] || step "Installing ${missing[*]}" apt_install "${missing[@]}"
}

# The compiler cache lives outside the clone (ccache's own folder,
# ~/.cache/ccache), and paths below the clone are hashed relative to it, so a
# fresh clone anywhere reuses what an earlier build compiled. Without ccache
# the build is only slower. The precompiled headers (cmake/
# precompiledheaders.cmake) are cached only if ccache trusts the macros they
# were made with (no source uses __DATE__ or __TIME__); the inode cache hashes
# each of them, some 200 MB, once a build instead of once a source.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_INODECACHE=1
have_ccache() {
    command -v ccache >/dev/null 2>&1
}

# Whether build/PRESET must be configured (again): never yet, the presets
# changed since, or the compiler cache came or went.
needs_configure() {
    local cache=build/$1/CMakeCache.txt uses_ccache=no
    [ -f "$cache" ] && [ ! CMakePresets.json -nt "$cache" ] || return 0
    grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=ccache$' "$cache" && uses_ccache=yes
    [ "$uses_ccache" = "$(have_ccache && echo yes || echo no)" ] || return 0
    return 1
}

build() {
    local preset=$1 launcher=-UCMAKE_CXX_COMPILER_LAUNCHER
    have_ccache && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    if needs_configure "$preset"; then
        step "Configuring $preset" cmake --preset "$preset" "$launcher"
    fi
    step "Building $preset" cmake --build --preset "$preset"
}

# Runs the tests with their output in the log, and prints ctest's summary.
run_tests() {
    local preset=$1 out status=0 started=$SECONDS cpu
    processor_seconds cpu
    out=$(mktemp)
    echo "Testing $preset"
    # Each test uses ports of the system's choosing and namespaces of its
    # own, so they run side by side; most of them wait (on sockets, timers,
    # the program they run) far longer than they compute, so three a core.
    ctest --preset "$preset" --parallel "$(($(nproc) * 3))" >"$out" 2>&1 || status=$?
    cat "$out" >>"$LOG"
    if grep -q 'tests passed' "$out"; then
        sed -n '/tests passed/,$p' "$out" | grep -v '^$' | sed 's/^/    /'
    else
        tail -n 30 "$out" | sed 's/^/    /'
    fi
    rm -f "$out"
    took $started $cpu
    [ $status -eq 0 ] || echo "    The tests' output is in $(realpath "$LOG")"
    return $status
}

case "${1:-}" in
run)
    install_missing "${BUILD_PACKAGES[@]}"
    build default
    echo "Starting tamseludp"
    exec build/default/src/app/tamseludp "${@:2}"
    ;;
test)
    begun=$SECONDS
    processor_seconds begun_cpu
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_TOOLS[@]}"
    status=0
    for preset in default asan tsan; do
        build "$preset"
        run_tests "$preset" || status=1
        if [ "$preset" = default ]; then
            # The package preset's build has the same flags: package this one.
            echo "Checking the package built from build/default"
            started=$SECONDS
            processor_seconds cpu
            scripts/check-package.sh build/default || status=1
            took $started $cpu
        fi
    done
    echo "All done"
    took $begun $begun_cpu
    exit $status
    ;;
bench)
    install_missing "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build default
    status=0
    for program in build/default/bench/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] || continue
        echo "Running $(basename "$program")"
        case $program in
        */bench_click | */bench_startup)
            xvfb-run -a -s "-screen 0 1280x1024x24" "$program" || status=1 ;;
        *)
            QT_QPA_PLATFORM=offscreen "$program" || status=1 ;;
        esac
    done
    exit $status
    ;;
package)
    install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_TOOLS[@]}"
    build package
    echo "Packaging and checking"
    scripts/check-package.sh build/package
    ;;
*)
    echo "usage: $0 run [OPTION]...|test|package|bench" >&2
    exit 2
    ;;
esac
