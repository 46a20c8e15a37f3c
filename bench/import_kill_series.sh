#!/bin/bash
# usage: kill_import.sh <tarvelo-cli> <work folder> [runs]
# Imports 300 contracts and kills the import with SIGKILL at a random moment; then `check` says
# what the kill left, one command starts on the folder as the program starts (export), and
# `check` runs again. Prints one line per run and the counts.
CLI=$1; W=$2; RUNS=${3:-20}
rm -rf "$W"; mkdir -p "$W/home"
export XDG_DATA_HOME=$W/home
python3 "$(dirname "$0")/contracts_csv.py" 300 > "$W/c.csv"
half=0; said=0; clean=0; journals=0
for r in $(seq 1 $RUNS); do
  D=$W/run$r/Data; mkdir -p "$D"
  "$CLI" import contracts "$W/c.csv" --data "$D" --dry-run > /dev/null 2>&1
  "$CLI" import contracts "$W/c.csv" --data "$D" > "$W/run$r/import.log" 2>&1 &
  PID=$!
  sleep "$(python3 -c 'import random; print(round(random.uniform(0.05, 2.5), 3))')"
  kill -9 $PID 2>/dev/null; wait $PID 2>/dev/null
  ls "$D"/Contract*.jnl > /dev/null 2>&1 && journals=$((journals+1))
  "$CLI" check --data "$D" > "$W/run$r/before.out" 2>/dev/null
  before=$(grep -c "in loc de\|a fost intrerupta\|care nu exista" "$W/run$r/before.out")
  [ "$before" -gt 0 ] && half=$((half+1))
  "$CLI" export Contract --data "$D" --out "$W/run$r/c.csv" > /dev/null 2> "$W/run$r/start.err"
  grep -q "a fost intrerupta" "$W/run$r/start.err" && said=$((said+1))
  if "$CLI" check --data "$D" > "$W/run$r/after.out" 2>&1; then clean=$((clean+1)); a=clean; else a="NOT CLEAN: $(head -1 $W/run$r/after.out)"; fi
  echo "run $r: contracts $(grep -c . $W/run$r/c.csv 2>/dev/null) ; half contract before the start: $before; start said: $(tr '\n' ' ' < $W/run$r/start.err); after: $a"
done
echo "runs $RUNS; left a journal $journals; half contract before the next start $half; start said so $said; consistent after the start $clean"
