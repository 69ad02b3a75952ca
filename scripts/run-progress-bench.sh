#!/usr/bin/env bash
# Measures what the progress window costs under Wine: the CPU time of a
# packed install of SIZE MiB with the progress window, beside the same
# package built --quiet, in alternating runs on fresh prefixes. Reports the
# installer process's own time and the whole machine's (the installer, the
# wineserver, Wine's desktop process and Xvfb, which draw the window), as
# medians over ROUNDS rounds.
#
# usage: scripts/run-progress-bench.sh [--stub INSTALLER.exe] [SIZE_MIB] [ROUNDS]
#        (defaults: the win64 build's installer, 60 MiB, 3 rounds)
# Run scripts/build-all.sh first.
set -uo pipefail   # not -e: the Wine session helpers test and reap without it
ROOT=$(cd "$(dirname "$0")/.." && pwd)

STUB=$ROOT/build/win64/bin/quorbell-setup.exe
if [ "${1:-}" = --stub ]; then
    STUB=$(realpath "$2")
    shift 2
fi
SIZE_MIB=${1:-60}
ROUNDS=${2:-3}
TOOL=$ROOT/build/host/bin/quorbell
SAVER=$ROOT/build/win64/bin/quorbell-sample.scr
for file in "$STUB" "$TOOL" "$SAVER"; do
    [ -f "$file" ] || { echo "error: $file is missing: run scripts/build-all.sh" >&2; exit 1; }
done

QB_WINEDEBUG=-all
# shellcheck source=wine-env.sh
. "$ROOT/scripts/wine-env.sh"
# shellcheck source=../samples/sample-package.sh
. "$ROOT/samples/sample-package.sh"

qb_session_begin
W=$QB_SESSION_DIR
qb_start_xvfb
qb_make_template "$W/template"

qb_bulk_data "$W/bulk.dat" $((SIZE_MIB * 1024 * 1024))

build() {
    "$TOOL" build -o "$1" --stub "$STUB" --saver "$SAVER" --tail "$QB_SAMPLE_TAIL" \
        --append "$W/bulk.dat" "${@:2}" >/dev/null
}
build "$W/progress.exe" --progress "$QB_SAMPLE_PROGRESS" && build "$W/quiet.exe" --quiet || qb_die "cannot build the packages"

# busy_ticks: clock ticks the machine's CPUs spent on anything but idling.
busy_ticks() {
    awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 }' /proc/stat
}

# install_once PACKAGE: installs on a fresh prefix whose wineserver and
# desktop are already up; prints "installer_seconds machine_seconds".
install_once() {
    local before after times
    qb_new_prefix "$W/template" "$W/prefix"
    "$QB_WINE64" cmd /c exit >/dev/null 2>&1
    before=$(busy_ticks)
    times=$(/usr/bin/time -f '%U %S' "$QB_WINE64" "$(qb_windows_path "$1")" 2>&1 >/dev/null | tail -n 1)
    after=$(busy_ticks)
    [ -f "$(qb_windir)/quorbell-sample.scr" ] || qb_die "$1 did not install"
    qb_end_prefix
    awk -v t="$times" -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" \
        'BEGIN { split(t, f, " "); printf "%.2f %.2f\n", f[1] + f[2], ticks / hz }'
}

: >"$W/progress.times"
: >"$W/quiet.times"
for round in $(seq "$ROUNDS"); do
    install_once "$W/progress.exe" >>"$W/progress.times"
    install_once "$W/quiet.exe" >>"$W/quiet.times"
    echo "round $round: progress $(tail -n 1 "$W/progress.times"), quiet $(tail -n 1 "$W/quiet.times")" >&2
done

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
echo "stub: $STUB"
echo "package: $SIZE_MIB MiB appended, packed to $(($(stat -c %s "$W/progress.exe") / 1048576)) MiB"
printf '%-10s %14s %14s\n' "CPU (s)" installer machine
for mode in progress quiet; do
    printf '%-10s %14s %14s\n' "$mode" \
        "$(cut -d' ' -f1 "$W/$mode.times" | median)" "$(cut -d' ' -f2 "$W/$mode.times" | median)"
done
