#!/bin/bash
# usage: backup_during_import.sh <tarvelo-cli> <work folder>
# A 300-row import in the background and 10 backups taken one after the other beside it; each
# archive restored into a fresh folder and checked. Prints one line per archive with the number of
# contracts it holds: a backup taken while the import ran holds some of them, not none or all.
CLI=$1; W=$2
rm -rf "$W"; mkdir -p "$W/home" "$W/Data"
export XDG_DATA_HOME=$W/home
python3 "$(dirname "$0")/contracts_csv.py" 300 > "$W/c.csv"
"$CLI" import contracts "$W/c.csv" --data "$W/Data" --dry-run > /dev/null 2>&1   # makes the tables
"$CLI" import contracts "$W/c.csv" --data "$W/Data" > "$W/import.log" 2>&1 &
PID=$!
during=0
for i in $(seq 0 9); do
  kill -0 $PID 2>/dev/null && during=$((during+1))
  "$CLI" backup --data "$W/Data" --out "$W/b$i.tvl" > "$W/b$i.log" 2>&1 || echo "backup $i failed: $(cat $W/b$i.log)"
done
wait $PID; echo "import exit $? ($(tail -1 $W/import.log)); backups started during the import: $during"
# The record count of a data folder's Contract table, from its dBase header.
contracts() { python3 -c 'import struct,sys,glob; f=glob.glob(sys.argv[1]+"/[Cc][Oo][Nn][Tt][Rr][Aa][Cc][Tt].[Dd][Bb][Ff]")[0]; print(struct.unpack("<I", open(f,"rb").read(8)[4:8])[0])' "$1"; }
ok=0
for i in $(seq 0 9); do
  mkdir -p "$W/r$i/Data"
  "$CLI" restore --data "$W/r$i/Data" "$W/b$i.tvl" --yes > "$W/r$i.log" 2>&1 || { echo "restore $i failed: $(cat $W/r$i.log)"; continue; }
  if "$CLI" check --data "$W/r$i/Data" > "$W/c$i.out" 2> "$W/c$i.err"; then
    ok=$((ok+1)); echo "archive $i: consistent, $(contracts "$W/r$i/Data") contracts"
  else
    echo "archive $i: $(wc -l < $W/c$i.out) findings: $(head -2 $W/c$i.out | tr '\n' '|')"
  fi
done
echo "consistent archives: $ok of 10"
