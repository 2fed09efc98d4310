#!/usr/bin/env bash
# Set-up on a fresh Debian machine: installs the Debian packages the project needs, builds it, and
# then starts the editor (`run`) or runs every test through ctest (`test`).
# Run it as root, or as a user who may use sudo.
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++ pkg-config
    libicu-dev libopencc-dev libopencc-data nettle-dev liblzma-dev libsqlite3-dev
    qt6-base-dev libqt6svg6 qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libcli11-dev nlohmann-json3-dev libsqlite3-dev libre2-dev ripgrep
    xvfb xauth fonts-wqy-zenhei
    dbus-daemon dbus-bin ibus fcitx5 fcitx5-modules
    clang libclang-rt-14-dev
    desktop-file-utils appstream file dpkg-dev lintian
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# The four builds of `test` take about 5 GB (the sanitizer build 1.7 GB, the others less), and
# ccache's cache more. A full disk shows up as compilers failing halfway, so say it first.
check_disk() {
    local need_mb=$1 have_mb
    have_mb=$(df --output=avail -BM . | tail -n 1 | tr -dc '0-9')
    if [ "$have_mb" -lt "$need_mb" ]; then
        echo "Not enough free disk space: the build needs about $((need_mb / 1024)) GB," \
            "and $(pwd) has $((have_mb / 1024)) GB free ($have_mb MB)." >&2
        exit 1
    fi
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build
}

# The Release build (-O3, where GCC warns of more) with every warning an error, so that CI
# fails on a new warning. Only the project's own targets: the tests and benchmarks too.
release_build() {
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_WERROR=ON
    cmake --build build-release
}

# Every fuzz target, built with clang and libFuzzer, for a bounded time from the seed corpus.
# An input that breaks one is kept; copy it into fuzz/regressions/<target>/ so that it stays a
# test.
fuzz() {
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMO_FUZZ=ON
    cmake --build build-fuzz --target velmo_fuzzers
    build/fuzz/velmo_fuzz_seeds build-fuzz/seeds
    local failed=0
    for target in pack_image conversions settings journal csv patch; do
        mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target"
        echo "fuzzing $target for ${VELMO_FUZZ_SECONDS:-20} s"
        if ! "build-fuzz/fuzz/velmo_fuzz_$target" "build-fuzz/corpus/$target" \
            "build-fuzz/seeds/$target" "fuzz/regressions/$target" \
            -max_total_time="${VELMO_FUZZ_SECONDS:-20}" -print_final_stats=1 \
            -artifact_prefix="build-fuzz/crashes/$target/" >"build-fuzz/$target.log" 2>&1; then
            echo "fuzz target $target failed: see build-fuzz/$target.log and build-fuzz/crashes/$target/"
            tail -n 40 "build-fuzz/$target.log"
            failed=1
        fi
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "build-fuzz/$target.log" || true
    done
    return $failed
}

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitized_tests() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=ON \
        -DVELMO_BUILD_BENCHMARKS=OFF
    cmake --build build-asan
    ctest --test-dir build-asan --output-on-failure -j 2
}

# A demo pack for a first run, and a velmo.ini beside the program that points at it (a
# velmo.ini already there is kept).
prepare_demo() {
    mkdir -p build/demo
    build/tools/fixture/velmo-make-fixture build/demo/demo.pak --settings build/src/shell/velmo.ini
}

run_editor() {
    cd build/src/shell # the skin, mxp1.qss, is looked for in the current folder
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        exec ./velmo
    fi
    echo "No display: starting the editor on a virtual display to take a screenshot."
    xvfb-run -a -s "-screen 0 1024x768x24" \
        ../../tools/screenshot/velmo-screenshot velmo.ini ../../demo/velmo-main-window.png
}

case "${1:-}" in
run)
    install_packages
    check_disk 2048
    build
    prepare_demo
    run_editor
    ;;
test)
    install_packages
    # Folders already built need less; a fresh clone needs it all.
    if [ -d build-asan ]; then check_disk 1024; else check_disk 6144; fi
    build
    ctest --test-dir build --output-on-failure -j 2
    release_build
    fuzz
    sanitized_tests
    ;;
quick-test)
    install_packages
    check_disk 2048
    build
    ctest --test-dir build --output-on-failure -j 2
    ;;
*)
    echo "usage: $0 run|test|quick-test" >&2
    exit 2
    ;;
esac
