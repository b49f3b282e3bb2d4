#!/usr/bin/env bash
# Kills ciphered saves and reads of morvane-cli at random moments and checks
# after each kill that no plaintext of the database is left anywhere (the
# database's folder and the temporary folder) and that the ciphered database
# still opens with its key.
#   kill_ciphered_save.sh MORVANE_CLI DATA_DIR [ROUNDS]
set -euo pipefail

CLI="$1"
DATA="$2"
ROUNDS="${3:-40}"
KEY=ab12
MARK=PLAINTEXT-MARK

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR" "$WORK/db"
DB="$WORK/db"

# A database of some megabytes, so that a save takes long enough to be cut.
cp "$DATA/Morvane_par.ref" "$DB/B.par"
{
  head -c 1447 "$DATA/Morvane_xml.ref"
  awk -v mark="$MARK" 'BEGIN {
    for (i = 0; i < 40000; i++)
      printf "<ROW F01=\"%s %d\" F02=\"Pr&#233;nom %d\" F22=\"notes of record %d, written to be long enough\"/>", mark, i, i, i
  }'
  printf '</ROWDATA></DATAPACKET>'
} > "$DB/B.xml"
"$CLI" cipher "$DB/B.xml" --key "$KEY"
[ ! -e "$DB/B.xml" ] || { echo "cipher left the plain file"; exit 1; }

plaintext_left() {
  grep -rl --binary-files=text "$MARK" "$WORK" 2>/dev/null || true
}

start=$(date +%s%N)
"$CLI" save "$DB/B.cip" --key "$KEY"
took_ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))

failures=0
for round in $(seq 1 "$ROUNDS"); do
  if [ $((round % 4)) -eq 0 ]; then command=(info "$DB/B.cip" --key "$KEY"); else command=(save "$DB/B.cip" --key "$KEY"); fi
  "$CLI" "${command[@]}" >/dev/null 2>&1 &
  pid=$!
  delay_ms=$((RANDOM % took_ms))
  sleep "$(printf '0.%03d' "$delay_ms")" 2>/dev/null || sleep 0
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  left="$(plaintext_left)"
  if [ -n "$left" ]; then
    echo "round $round (${command[0]} killed after ${delay_ms} ms): plaintext left in: $left"
    failures=$((failures + 1))
  fi
  # The last good ciphered file is whole; this command also sweeps what the kill left.
  if ! "$CLI" info "$DB/B.cip" --key "$KEY" >/dev/null 2>"$WORK/err"; then
    echo "round $round: the database no longer opens: $(cat "$WORK/err")"
    failures=$((failures + 1))
  fi
done
stray="$(find "$DB" -name 'B.*.~*')"
if [ -n "$stray" ]; then
  echo "temporaries left after the sweep: $stray"
  failures=$((failures + 1))
fi
echo "$ROUNDS kills, a save taking about ${took_ms} ms: $failures failure(s)"
[ "$failures" -eq 0 ]
