#!/usr/bin/env bash
# Builds and runs the benchmarks under bench/ and prints their tables.
# usage: scripts/bench.sh [ROWS] [sqlite|mariadb|both] [BENCH...]
#   ROWS     customers in the table (default 100000; 1000000 for the large figures)
#   BENCH    page read bill compile count appserver grid rcpage (default: all; appserver runs on MariaDB only,
#            grid, over 1,000,000 rows in memory, runs once)
# The databases live in a temporary application home; MariaDB is started as the test harness starts it.
# MH_BENCH_SKIP_BUILD=1 runs what is built; MH_BENCH_RUNS sets the timed runs per figure (default 7).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MH_BUILD_DIR:-$root/build}
rows=${1:-100000}
engines=${2:-both}
shift $(( $# > 2 ? 2 : $# ))
benches=${*:-page read bill compile count appserver grid rcpage}
runs=${MH_BENCH_RUNS:-7}

if [ "${MH_BENCH_SKIP_BUILD:-0}" != 1 ]; then
  [ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${MH_BUILD_TYPE:-RelWithDebInfo}
  cmake --build "$build" --target benchmarks -j "${MH_BENCH_JOBS:-$(nproc)}"
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/mhbench.XXXXXX")
cleanup() {
  "$root/testing/harness/servers.sh" stop mariadb "$state" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT

case $engines in
  both) list="sqlite mariadb" ;;
  sqlite|mariadb) list=$engines ;;
  *) echo "unknown engine $engines" >&2; exit 2 ;;
esac

if [[ " $list " == *" mariadb "* ]]; then
  MH_MARIADB_BUFFER_POOL=${MH_MARIADB_BUFFER_POOL:-1G} "$root/testing/harness/servers.sh" start mariadb "$state"
  set -a; . "$state/mariadb.env"; set +a
fi

export QT_QPA_PLATFORM=offscreen
status=0
for engine in $list; do
  export MH_HOME="$state/home-$engine"
  mkdir -p "$MH_HOME"
  for b in $benches; do
    [ "$b" = appserver ] && [ "$engine" != mariadb ] && continue
    [ "$b" = grid ] && [ "$engine" != "${list%% *}" ] && continue
    "$build/benchbin/bench_$b" --engine "$engine" --rows "$rows" --runs "$runs" || status=1
  done
done
exit $status
