#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (MH_SANITIZE) into build-asan/ (or
# $MH_SANITIZE_BUILD_DIR) and runs the whole test suite there. An address fault, a leak or undefined behaviour
# fails the test that made it. Arguments go to ctest (e.g. -R tst_filter).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MH_SANITIZE_BUILD_DIR:-$root/build-asan}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMH_SANITIZE=ON
cmake --build "$build" -j "${MH_JOBS:-$(nproc)}"
cd "$build"
# LeakSanitizer's interception of __tls_get_addr reads a broken dynamic-TLS range on this toolchain and crashes
# at exit in some tests. Without it dynamic TLS is no root, which can only add leak reports, never hide one.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
ctest --output-on-failure -j "$(nproc)" "$@"
