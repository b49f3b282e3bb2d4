#!/usr/bin/env bash
# The sixteen-field list of 10,000 generated records into PDF, against
# LibreOffice's headless PDF conversion of the same records as a CSV table.
#   MORVANE_BENCH_BUILD    build folder (default: build-bench at the repository root)
#   MORVANE_BENCH_RECORDS  records (default: 10000)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${MORVANE_BENCH_BUILD:-$ROOT/build-bench}"
RECORDS="${MORVANE_BENCH_RECORDS:-10000}"
DATA="$ROOT/bench/data"
RESULTS="$ROOT/bench/results"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

if ! command -v soffice > /dev/null; then
  echo "LibreOffice (soffice) is not installed: apt-get install libreoffice-calc-nogui" >&2
  exit 1
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF
fi
cmake --build "$BUILD" --target morvane-bench-gen morvane-report-bench

mkdir -p "$DATA" "$RESULTS"
file="$DATA/contacts_$RECORDS.xml"
if [ ! -s "$file" ]; then
  "$BUILD/bin/morvane-bench-gen" "$RECORDS" "$file.part" && mv "$file.part" "$file"
fi

MORVANE_BENCH_DATA="$file" MORVANE_BENCH_CSV="$WORK/records.csv" MORVANE_BENCH_PDF="$WORK/ours.pdf" \
  "$BUILD/bin/morvane-report-bench" --benchmark_out="$RESULTS/report.json" --benchmark_out_format=json

# LibreOffice: a first conversion to start its profile, then three measured
# ones; the best of each of wall and CPU time (the machine may be shared).
export HOME="$WORK/home"
python3 - "$RESULTS/report.json" "$WORK" <<'PY'
import json, resource, subprocess, sys, time
bench = json.load(open(sys.argv[1]))["benchmarks"][0]
work = sys.argv[2]
def convert(outdir):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", outdir, work + "/records.csv"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall * 1000, (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000
convert(work + "/warm")
runs = [convert(work + "/lo") for _ in range(3)]
lo_wall, lo_cpu = min(r[0] for r in runs), min(r[1] for r in runs)
info = subprocess.run(["pdfinfo", work + "/lo/records.pdf"], capture_output=True, text=True).stdout
lo_pages = next((l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")), "?")
print("sixteen-field list, %d records: %.0f ms wall, %.0f ms CPU, %d pages, %.0f KB of PDF" % (
    bench["records"], bench["real_time"], bench["cpu_time"], bench["pages"], bench["pdf_bytes"] / 1024))
print("LibreOffice CSV -> PDF: %.0f ms wall, %.0f ms CPU, %s pages" % (lo_wall, lo_cpu, lo_pages))
print("ratio ours / LibreOffice: %.3f (wall) %.3f (CPU)" % (bench["real_time"] / lo_wall, bench["cpu_time"] / lo_cpu))
print("heap held while drawing, beyond the PDF's bytes: %.1f KB" % (bench["heap_held_bytes"] / 1024))
PY
