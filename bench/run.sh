#!/usr/bin/env bash
# Generates the benchmark databases, runs the record engine benchmarks at
# 1,000,000 records (normal allocator, then glibc huge pages) and prints the
# ratios against the reference tools.
#   MORVANE_BENCH_BUILD  build folder (default: build-bench at the repository root)
#   MORVANE_BENCH_RECORDS  records of the measured database (default: 1000000)
# Benchmarks share the machine: run one case while studying it, and note the
# load average (uptime) beside every figure.
#   build-bench/bin/morvane-bench --benchmark_filter=BM_OrderText
# Profiling one case with Linux perf (Debian package linux-perf; these
# machines give no hardware counters, so sample the cpu-clock):
#   MORVANE_BENCH_DATA=bench/data/contacts_1000000.xml perf record -e cpu-clock -F 499 -g \
#     build-bench/bin/morvane-bench --benchmark_filter=BM_OrderText --benchmark_repetitions=6
#   perf report --stdio --no-children --sort symbol
#   perf annotate --stdio -s 'morvane::dataset::SortedIds'   # where inside one function
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${MORVANE_BENCH_BUILD:-$ROOT/build-bench}"
RECORDS="${MORVANE_BENCH_RECORDS:-1000000}"
DATA="$ROOT/bench/data"
RESULTS="$ROOT/bench/results"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF
fi
cmake --build "$BUILD" --target morvane-bench-gen morvane-bench morvane-first-paint-bench

mkdir -p "$DATA" "$RESULTS"
for n in 10000 100000 1000000 "$RECORDS"; do
  file="$DATA/contacts_$n.xml"
  if [ ! -s "$file" ]; then
    echo "Generating $file"
    "$BUILD/bin/morvane-bench-gen" "$n" "$file.part" && mv "$file.part" "$file"
  fi
done

run() {  # label, then environment assignments
  local label="$1"; shift
  echo "== $label"
  env "$@" MORVANE_BENCH_DATA="$DATA/contacts_$RECORDS.xml" "$BUILD/bin/morvane-bench" \
    --benchmark_out="$RESULTS/$label.json" --benchmark_out_format=json
}

ratios() {
  python3 - "$1" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def find(prefix):
    for name, b in runs.items():
        if name.split("/")[0] == prefix:
            return b
    raise SystemExit("missing benchmark " + prefix)
def ratio(ours, ref):
    a, b = find(ours), find(ref)
    return "%.3f (wall) %.3f (cpu)   %s %.0f ms vs %s %.0f ms" % (
        a["real_time"] / b["real_time"], a["cpu_time"] / b["cpu_time"],
        ours, a["real_time"], ref, b["real_time"])
def shell_ratio(ours, ref):
    # The sqlite3 shell runs as a child: its CPU time is the counter cpu_ms.
    a, b = find(ours), find(ref)
    return "%.3f (wall) %.3f (cpu)   %s %.0f ms (cpu %.0f) vs %s %.0f ms (cpu %.0f)" % (
        a["real_time"] / b["real_time"], a["cpu_time"] / b["cpu_ms"],
        ours, a["real_time"], a["cpu_time"], ref, b["real_time"], b["cpu_ms"])
mem = find("BM_MemoryPerRecord")
print("load / pugixml parse          :", ratio("BM_Load", "BM_PugixmlParse"))
print("open database / load          :", ratio("BM_OpenDatabase", "BM_Load"))
print("order text / sqlite ORDER BY  :", ratio("BM_OrderText", "BM_SqliteOrderText"))
print("order number / sqlite ORDER BY:", ratio("BM_OrderNumber", "BM_SqliteOrderNumber"))
def same_records(ours, ref):
    a, b = find(ours)["records"], find(ref)["records"]
    return "" if a == b else "   RECORDS DIFFER: %d vs %d" % (a, b)
print("filter F02='paul*' / LIKE     :", ratio("BM_FilterPrefix", "BM_SqliteFilterPrefix") +
      same_records("BM_FilterPrefix", "BM_SqliteFilterPrefix"))
print("filter like '%aul%' / LIKE    :", ratio("BM_FilterContains", "BM_SqliteFilterContains") +
      same_records("BM_FilterContains", "BM_SqliteFilterContains"))
print("pick list F01 / sqlite DISTINCT:", ratio("BM_PickListFirstF01", "BM_SqlitePickListF01"))
print("pick list F05 / sqlite DISTINCT:", ratio("BM_PickListFirstF05", "BM_SqlitePickListF05"))
print("search, no hit / sqlite instr :", ratio("BM_SearchMissing", "BM_SqliteSearchMissing"))
print("convert 16 fields / file copy :", ratio("BM_Convert16", "BM_CopyDataFile"))
print("export text / sqlite3 .once    :", shell_ratio("BM_ExportText", "BM_SqliteExportText"))
print("import text / sqlite3 .import  :", shell_ratio("BM_ImportText", "BM_SqliteImportText"))
print("memory per record minus values: %.1f bytes (heap %.1f, values %.1f)" % (
    mem["overhead_bytes_per_record"], mem["heap_bytes_per_record"], mem["value_bytes_per_record"]))
PY
}

run normal
run hugetlb GLIBC_TUNABLES=glibc.malloc.hugetlb=1
for label in normal hugetlb; do
  echo "== ratios, $label allocator, $RECORDS records"
  ratios "$RESULTS/$label.json"
done

# The main window's open to its first painted grid beside the core open, in one
# process; the median of five damps the first run's fresh memory.
echo "== first paint, $RECORDS records"
MORVANE_BENCH_DATA="$DATA/contacts_$RECORDS.xml" "$BUILD/bin/morvane-first-paint-bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$RESULTS/first_paint.json" --benchmark_out_format=json
python3 - "$RESULTS/first_paint.json" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
w, c = runs["BM_FirstPaint"], runs["BM_OpenDatabase"]
print("first paint / core open       : %.3f (wall)   %.0f ms vs %.0f ms, window's own %.0f ms (paint after the open %.0f ms)" % (
    w["real_time"] / c["real_time"], w["real_time"], c["real_time"], w["real_time"] - c["real_time"], w["paint_ms"]))
PY
