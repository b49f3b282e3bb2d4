#!/usr/bin/env bash
# Peak memory of importing workbooks whose few bytes stand for far more than
# an import keeps (bench/hostile_workbooks.py): a repeated .ods row, an .xlsx
# sheet part inflating to 2 GB (its size told, then hidden), one shared string
# filling an .xlsx and an .xls. Each import runs in its own process; the goal
# is a peak of at most the database it writes plus 64 MB ("margin MB" stays
# positive), in seconds. The databases (up to 4.5 GB) are written beside
# bench/data and removed.
#   MORVANE_BENCH_BUILD  build folder (default: build-bench at the repository root)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${MORVANE_BENCH_BUILD:-$ROOT/build-bench}"
DATA="$ROOT/bench/data/hostile"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF
fi
cmake --build "$BUILD" --target morvane-cli

python3 "$ROOT/bench/hostile_workbooks.py" generate "$DATA"
uptime
python3 "$ROOT/bench/hostile_workbooks.py" run "$BUILD/bin/morvane-cli" "$DATA"
