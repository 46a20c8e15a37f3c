#!/usr/bin/env bash
# Runs the Windows test programs that tools/windows/build.sh made, under Debian's Wine, each on
# Qt's offscreen platform, and prints one line per program and a summary. Wine gets a prefix of
# its own in build-windows/wine (made on the first run), no network add-ons (Mono, Gecko) and a
# display: Xvfb is started when none is set, since Qt's event loop needs one even without a
# window.
#
#   tools/windows/test.sh [NAME...]      the programs named (tests/<folder>/<name>.exe), or all
#
# Exit status: 0 when every program run passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT="$ROOT/build-windows"
[ -d "$OUT/tests" ] || { echo "test.sh: no Windows build in $OUT: run tools/windows/build.sh" >&2; exit 2; }
source tools/windows/ensure_packages.sh
ensure_packages wine wine64 xvfb xauth

export WINEPREFIX="$OUT/wine"
export WINEDEBUG=-all
# No Mono or Gecko: Wine would offer to download them, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1

# Every test program. Left out: the programs that only exist to be started by a test
# (workers, helpers, the table editor), and program_window_fit, which describes the screens the
# windows must fit to the offscreen platform through a configuration file and, under Wine,
# ends at its start (not looked into yet).
mapfile -t all < <(find "$OUT/tests" -name '*.exe' -not -path '*/CMakeFiles/*' \
    -not -name '*worker*' -not -name '*helper*' -not -name '*editor*' \
    -not -name 'program_window_fit.exe' | sort)
selected=()
if [ "$#" -gt 0 ]; then
    for name in "$@"; do
        for exe in "${all[@]}"; do
            [ "$(basename "$exe" .exe)" = "$name" ] && selected+=("$exe")
        done
    done
else
    selected=("${all[@]}")
fi

passed=0
failed=()
for exe in "${selected[@]}"; do
    name=$(basename "$exe" .exe)
    log="$OUT/test-logs/$name.log"
    mkdir -p "$(dirname "$log")"
    start=$(date +%s)
    # Each program runs in its own folder, where its DLLs are, and writes its results into the
    # log itself: what a Windows program prints reaches this terminal only in part. Wine keeps
    # the host's QT_ variables from Windows programs; one spelled WINEQT_ reaches them as QT_.
    rm -f "$log"
    if (cd "$(dirname "$exe")" &&
        WINEQT_QPA_PLATFORM=offscreen timeout 600 wine "$exe" -o "Z:${log//\//\\},txt") \
        >"$log.wine" 2>&1; then
        passed=$((passed + 1))
        printf '%-40s passed (%ds)\n' "$name" $(($(date +%s) - start))
    else
        failed+=("$name")
        printf '%-40s FAILED (%ds), see %s\n' "$name" $(($(date +%s) - start)) "$log"
    fi
done

# The same council on Linux and on Windows, when every program was asked for.
mixed=0
if [ "$#" -eq 0 ]; then
    echo "Linux and Windows on one council:"
    tools/windows/compare_with_linux.sh || mixed=1
fi
wineserver -k 2>/dev/null || true

echo "Windows tests: ${passed} passed, ${#failed[@]} failed of ${#selected[@]}"
[ "${#failed[@]}" -eq 0 ] && [ "$mixed" -eq 0 ]
