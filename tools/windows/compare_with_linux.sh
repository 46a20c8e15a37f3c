#!/usr/bin/env bash
# A council whose workstations are mixed: the same data worked on by the Linux tarvelo-cli and
# by tarvelo-cli.exe under Wine must give the same bytes, and each must read what the other
# wrote. Called by tools/windows/test.sh (Wine's prefix and display already set up); builds the
# Linux tarvelo-cli and the council generator into build/ when they are missing.
#
#   tools/windows/compare_with_linux.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
LINUX_CLI="$ROOT/build/cli/tarvelo-cli"
GENERATOR="$ROOT/build/bench/generate_council"
WINDOWS_CLI="$ROOT/build-windows/cli/tarvelo-cli.exe"
[ -x "$LINUX_CLI" ] && [ -x "$GENERATOR" ] || tools/build.sh tarvelo-cli generate_council >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

linux() { timeout 300 "$LINUX_CLI" "$@" </dev/null >>"$WORK/linux.log" 2>&1; }
windows() { (cd "$(dirname "$WINDOWS_CLI")" && timeout 300 wine "$WINDOWS_CLI" "$@" </dev/null) >>"$WORK/windows.log" 2>&1; }

# same WHAT FILE_A FILE_B: one line saying whether the two files are the same bytes.
same() {
    if cmp -s "$2" "$3"; then
        printf '%-44s same bytes (%s bytes)\n' "$1" "$(stat -c %s "$2")"
    else
        printf '%-44s DIFFERENT\n' "$1"
        failures=$((failures + 1))
    fi
}

# A council made by the Linux programs, given to each side in a copy of its own: a command may
# write into its data (the change log, the counters).
"$GENERATOR" "$WORK/council/Data" 60 >/dev/null
for side in linux windows; do
    mkdir -p "$WORK/$side"
    cp -r "$WORK/council/Data" "$WORK/$side/Data"
done

run_both() { # NAME OUTPUT-NAME ARGS... (the data and the output are added per side)
    local name=$1 output=$2
    shift 2
    linux "$@" --data "$WORK/linux/Data" --out "$WORK/linux/$output" || true
    windows "$@" --data "$WORK/windows/Data" --out "$WORK/windows/$output" || true
    same "$name" "$WORK/linux/$output" "$WORK/windows/$output"
}

run_both "report debts" debts.xls report debts --date 15.05.2024
run_both "report payments" payments.xls report payments --from 01.01.2000 --to 31.12.2030
run_both "report sheet" sheet.xls report sheet --contract 1007 --date 15.05.2024
run_both "backup" backup.tvl backup

# The other way round: contracts imported by the Windows program, read by the Linux one.
mkdir -p "$WORK/from-windows/Data" "$WORK/from-linux/Data"
windows import contracts "$ROOT/docs/import_contracte_exemplu.csv" --data "$WORK/from-windows/Data" || true
linux import contracts "$ROOT/docs/import_contracte_exemplu.csv" --data "$WORK/from-linux/Data" || true
linux report debts --date 15.05.2024 --data "$WORK/from-windows/Data" --out "$WORK/a.xls" || true
linux report debts --date 15.05.2024 --data "$WORK/from-linux/Data" --out "$WORK/b.xls" || true
same "import on Windows, report on Linux" "$WORK/a.xls" "$WORK/b.xls"

if ((failures > 0)); then
    echo "--- Linux:"; cat "$WORK/linux.log"
    echo "--- Windows:"; cat "$WORK/windows.log"
    exit 1
fi
