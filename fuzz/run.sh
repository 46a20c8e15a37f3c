#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs them.
#
#   fuzz/run.sh [--time SECONDS] [--jobs N] [--seeds] [target ...] [-- libFuzzer options]
#
# Without targets every one runs, each for --time seconds (default 30), --jobs of them at a time
# (default: the number of cores; each target fuzzes on one core).
# New inputs go to build-fuzz/corpus/<target>/ (the committed seeds in fuzz/corpus/<target>/
# are only read); a crash leaves its input in build-fuzz/crashes/ and the script ends with
# status 1 after the remaining targets have run. --seeds only writes the committed seeds anew.
# Set TARVELO_BUILD_LOCK to a lock file to build under flock on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-fuzz"

seconds=30
jobs=$(nproc)
seeds=0
targets=()
extra=()
while (($# > 0)); do
    case "$1" in
        --time) seconds="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --seeds) seeds=1; shift ;;
        --) shift; extra=("$@"); break ;;
        -*) echo "fuzz/run.sh: unknown option $1" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done

all=(fuzz_dbf_table fuzz_settings_file fuzz_archive fuzz_xls_template fuzz_rtf_receipt
     fuzz_update_list fuzz_suggestion_answer fuzz_csv_file)
((${#targets[@]} > 0)) || targets=("${all[@]}")

locked=()
if [[ -n "${TARVELO_BUILD_LOCK:-}" ]]; then locked=(flock "$TARVELO_BUILD_LOCK"); fi

# Tests and benchmarks are left out: this directory builds only the libraries the targets link.
"${locked[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARVELO_FUZZ=ON \
    -DBUILD_TESTING=OFF -DTARVELO_BUILD_BENCH=OFF >/dev/null

if ((seeds == 1)); then
    "${locked[@]}" cmake --build "$build" -j "$(nproc)" --target fuzz_make_corpus
    "$build/fuzz/fuzz_make_corpus" "$root/fuzz/corpus"
    # A heap overflow found by an earlier run stays a seed of the template filler.
    cp tests/data/xls/sst_header_at_record_end.xls fuzz/corpus/fuzz_xls_template/
    exit 0
fi
"${locked[@]}" cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/crashes"
# fuzz_one TARGET: runs TARGET for the time asked, its output in build-fuzz/TARGET.log.
fuzz_one() {
    local target=$1 corpus="$build/corpus/$1"
    mkdir -p "$corpus"
    "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "${extra[@]}" >"$build/$target.log" 2>&1
}

# report TARGET STATUS: what one finished target found.
report() {
    local target=$1 status=$2
    if [[ $status != 0 ]]; then
        failed+=("$target")
        echo "== $target: failed (exit status $status)"
        tail -n 60 "$build/$target.log"
    else
        echo "== $target: ${seconds} s"
        grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$build/$target.log" || true
    fi
}

failed=()
declare -A running=() # pid -> target
for target in "${targets[@]}"; do
    while ((${#running[@]} >= jobs)); do
        status=0
        wait -n -p done_pid "${!running[@]}" || status=$?
        report "${running[$done_pid]}" "$status"
        unset "running[$done_pid]"
    done
    fuzz_one "$target" &
    running[$!]=$target
done
while ((${#running[@]} > 0)); do
    status=0
    wait -n -p done_pid "${!running[@]}" || status=$?
    report "${running[$done_pid]}" "$status"
    unset "running[$done_pid]"
done

if ((${#failed[@]} > 0)); then
    echo "fuzz/run.sh: crash or error in: ${failed[*]} (inputs in $build/crashes/)" >&2
    exit 1
fi
