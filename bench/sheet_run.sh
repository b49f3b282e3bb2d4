#!/usr/bin/env bash
# The spreadsheet benchmarks: export then import of 65,536 records of 23
# fields, as ratios against LibreOffice's headless conversion of the same data.
#   MORVANE_BENCH_BUILD  build folder (default: build-bench at the repository root)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${MORVANE_BENCH_BUILD:-$ROOT/build-bench}"
DATA="$ROOT/bench/data/sheet"
RESULTS="$ROOT/bench/results"
RECORDS=65536

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF
fi
cmake --build "$BUILD" --target morvane-bench-gen morvane-bench-sheet

mkdir -p "$DATA" "$RESULTS"
file="$DATA/contacts_$RECORDS.xml"
if [ ! -s "$file" ]; then
  echo "Generating $file"
  "$BUILD/bin/morvane-bench-gen" "$RECORDS" "$file.part" && mv "$file.part" "$file"
fi

MORVANE_BENCH_SHEET_DATA="$file" "$BUILD/bin/morvane-bench-sheet" \
  --benchmark_out="$RESULTS/sheet.json" --benchmark_out_format=json

python3 - "$RESULTS/sheet.json" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def line(label, ours, ref):
    a, b = runs.get(ours), runs.get(ref)
    if not a or not b or b.get("error_occurred"):
        print(label, ": no reference (soffice missing?)")
        return
    print("%s: %.1fx faster   %s %.0f ms vs %s %.0f ms" % (
        label, b["real_time"] / a["real_time"], ours, a["real_time"], ref, b["real_time"]))
line("export / soffice csv -> xlsx", "BM_ExportSheet", "BM_SofficeCsvToXlsx")
line("import / soffice xlsx -> csv", "BM_ImportSheet", "BM_SofficeXlsxToCsv")
PY
