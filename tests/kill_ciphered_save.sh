#!/usr/bin/env bash
# Kills the commands that read or write a ciphered database (and an append,
# which copies a whole database) at random moments, with kill -9 and with
# SIGTERM, and checks that no plaintext of the database is left anywhere (the
# database's folder and the temporary folder) apart from the exports the user
# asked for, that a SIGTERM removes what the command started at once, that
# the next command sweeps what a kill -9 left, and that the ciphered database
# still opens with its key.
#   kill_ciphered_save.sh MORVANE_CLI DATA_DIR [ROUNDS_PER_COMMAND_AND_SIGNAL]
set -euo pipefail

CLI="$1"
DATA="$2"
ROUNDS="${3:-2}"
KEY=ab12
MARK=PLAINTEXT-MARK

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR" "$WORK/db" "$WORK/plain"
DB="$WORK/db"
PLAIN="$WORK/plain"

# A database of some megabytes, so that each command takes long enough to be cut.
make_database() {  # FILE ROW_TEXT
  cp "$DATA/Morvane_par.ref" "${1%.xml}.par"
  {
    head -c 1447 "$DATA/Morvane_xml.ref"
    awk -v mark="$2" 'BEGIN {
      for (i = 0; i < 20000; i++)
        printf "<ROW F01=\"%s %d\" F02=\"Pr&#233;nom %d\" F22=\"notes of record %d, written to be long enough\"/>", mark, i, i, i
    }'
    printf '</ROWDATA></DATAPACKET>'
  } > "$1"
}
make_database "$DB/B.xml" "$MARK"
"$CLI" cipher "$DB/B.xml" --key "$KEY"
[ ! -e "$DB/B.xml" ] || { echo "cipher left the plain file"; exit 1; }
# The append's database holds no record of the ciphered one.
make_database "$PLAIN/P.xml" "plain row"
"$CLI" export-sheet "$PLAIN/P.xml" >/dev/null
mkdir "$PLAIN/original"
cp "$PLAIN/P.xml" "$PLAIN/P.par" "$PLAIN/original/"

commands=(
  "save $DB/B.cip --key $KEY"
  "info $DB/B.cip --key $KEY"
  "export-text $DB/B.cip --key $KEY"
  "export-sheet $DB/B.cip --key $KEY"
  "pictures $DB/B.cip --key $KEY"
  "values $DB/B.cip F01 --key $KEY"
  "export-report $DB/B.cip --key $KEY --format csv --yes"
  "append-sheet $PLAIN/P.xml $PLAIN/P.xlsx"
)
# Only a morvane-cli built with the windows prints reports; elsewhere --help
# answers with the general usage.
if [[ "$("$CLI" report --help 2>&1)" == *"Usage: morvane-cli report"* ]]; then
  commands+=("report $DB/B.cip --key $KEY --layout 0 --pdf $DB/list.pdf")
fi

# The exports the user asked for: plaintext by intent, removed between rounds.
remove_outputs() {
  rm -f "$DB/B.txt" "$DB/B.xlsx" "$DB/B_EXPORT.csv" "$DB/list.pdf"
  cp "$PLAIN/original/P.xml" "$PLAIN/original/P.par" "$PLAIN/"
}

plaintext_left() {
  grep -rl --binary-files=text "$MARK" "$DB" "$TMPDIR" 2>/dev/null || true
}
temporaries_left() {
  find "$DB" "$PLAIN" "$TMPDIR" -mindepth 1 \( -name '*.~????????' -o -name 'morvane-*' \) 2>/dev/null || true
}

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

for command in "${commands[@]}"; do
  read -ra args <<< "$command"
  start=$(date +%s%N)
  "$CLI" "${args[@]}" >/dev/null 2>&1 || fail "${args[0]} fails when left alone"
  took_ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))
  remove_outputs
  for signal in KILL TERM; do
    for round in $(seq 1 "$ROUNDS"); do
      "$CLI" "${args[@]}" >/dev/null 2>&1 &
      pid=$!
      delay_ms=$((RANDOM % took_ms))
      sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
      kill -s "$signal" "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      what="${args[0]} killed with SIG$signal after ${delay_ms} of ${took_ms} ms"
      if [ "$signal" = TERM ]; then
        left="$(temporaries_left)"
        [ -z "$left" ] || fail "$what: left at once: $left"
      fi
      remove_outputs
      left="$(plaintext_left)"
      [ -z "$left" ] || fail "$what: plaintext left in: $left"
      # The last good ciphered file is whole; this command also sweeps what the kill left.
      "$CLI" info "$DB/B.cip" --key "$KEY" >/dev/null 2>"$WORK/err" ||
        fail "$what: the database no longer opens: $(cat "$WORK/err")"
      "$CLI" info "$PLAIN/P.xml" >/dev/null 2>&1 || fail "$what: the append's database no longer opens"
      left="$(temporaries_left)"
      [ -z "$left" ] || fail "$what: left after the next command: $left"
    done
  done
done
echo "${#commands[@]} commands, $ROUNDS kills of each with SIGKILL and SIGTERM: $failures failure(s)"
[ "$failures" -eq 0 ]
