#!/usr/bin/env bash
# Imports 50 contracts into a council whose disk has only a little room left, at several free
# sizes, and says for each: the import's exit status and last message, whether TVLO.set kept
# every key with values no lower than before, what `check` says once room is made again, and
# what it says after `check --repair` mended what it found.
# Needs root (it mounts a tmpfs for each size).
#
#   tools/full_disk_runs.sh path/to/tarvelo-cli [free sizes in KiB ...]
set -u
cli=$(realpath "$1")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(0 16 32 64 128 256)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"

contracts() { # first count
    echo "NRCON,DATACON,NUME,RATA,NRRATE,DATARATA1,DATAPEN1"
    for ((i = $1; i < $1 + $2; i++)); do
        echo "$i,03.04.2018,TITULAR $i,320,25,01.10.2018,01.11.2018"
    done
}
contracts 1 5 >"$work/seed.csv"
contracts 100 50 >"$work/import.csv"

# "SECTION KEY=value" lines of a settings file, sorted.
keys() { awk -F= '/^\[/ {s=$0; next} /=/ {print s " " $0}' "$1" | tr -d '\r' | sort; }

printf '| free KiB | import exit | import message | TVLO.set keys kept | counters not lower | check exit | check says | check after --repair |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for kb in "${sizes[@]}"; do
    mnt=$work/m$kb
    mkdir -p "$mnt"
    mount -t tmpfs -o size=4m tmpfs "$mnt" || exit 1
    mkdir "$mnt/Data"
    "$cli" import contracts "$work/seed.csv" --data "$mnt/Data" >/dev/null 2>&1
    keys "$mnt/Data/TVLO.set" >"$work/before"
    avail=$(df --output=avail -B1 "$mnt" | tail -1)
    fill=$((avail - kb * 1024))
    [ $fill -gt 0 ] && head -c "$fill" /dev/zero >"$mnt/filler" 2>/dev/null
    "$cli" import contracts "$work/import.csv" --data "$mnt/Data" >"$work/out" 2>"$work/err"
    status=$?
    message=$( (cat "$work/err"; tail -1 "$work/out") | grep -v '^$' | head -1 | cut -c1-110)
    keys "$mnt/Data/TVLO.set" >"$work/after"
    lost=()
    lower=()
    while read -r section rest; do
        key=${rest%%=*}
        old=${rest#*=}
        new=$(grep -F "$section $key=" "$work/after" | head -1)
        if [ -z "$new" ]; then
            lost+=("$key")
            continue
        fi
        new=${new#*=}
        if [[ $old =~ ^[0-9]+$ && $new =~ ^[0-9]+$ ]] && ((new < old)); then lower+=("$key"); fi
    done <"$work/before"
    kept=yes
    [ ${#lost[@]} -eq 0 ] || kept="no, lost: ${lost[*]}"
    notlower=yes
    [ ${#lower[@]} -eq 0 ] || notlower="no, lower: ${lower[*]}"
    rm -f "$mnt/filler"
    "$cli" check --data "$mnt/Data" >"$work/out" 2>"$work/err"
    check=$?
    says=$( (cat "$work/err" "$work/out") | grep -v '^$' | head -2 | tr '\n' ' ' | cut -c1-110)
    # What the check found is what --repair mends (the contract the full disk cut short).
    "$cli" check --data "$mnt/Data" --repair >/dev/null 2>&1
    "$cli" check --data "$mnt/Data" >"$work/out" 2>"$work/err"
    repaired="exit $?: $( (cat "$work/err" "$work/out") | grep -v '^$' | head -1 | cut -c1-60)"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$kb" "$status" "$message" "$kept" \
        "$notlower" "$check" "$says" "$repaired"
    umount "$mnt"
done
