#!/usr/bin/env bash
# install-sample.sh PACKAGE BIN_DIR OUT: installs the sample package PACKAGE
# into a fresh Wine prefix OUT/wine-prefix on a virtual display, answering its
# question Yes, starts the installed saver, takes screenshots into OUT and
# prints what was installed and where. BIN_DIR is the Windows build the
# package was built from (its sample saver and short-path.exe). A 32-bit
# package needs a 32-bit road: run it through scripts/run32.sh.
# Exit code 0 when the sample installed as expected.
set -u -o pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
[ $# -eq 3 ] || { echo "usage: install-sample.sh PACKAGE BIN_DIR OUT" >&2; exit 2; }
package=$1
QB_WIN_BIN_DIR=$2
out=$3
[ -f "$package" ] || { echo "install-sample.sh: no package at $package" >&2; exit 2; }
source scripts/wine-env.sh
source samples/sample-package.sh

qb_session_begin
qb_log "making a fresh Wine prefix"
qb_make_template "$QB_SESSION_DIR/template"
qb_start_xvfb
qb_new_prefix "$QB_SESSION_DIR/template" "$out/wine-prefix"
windir=$(qb_windir)

qb_log "installing $(basename "$package") under Wine (display $DISPLAY)"
"$QB_WINE64" "$package" 2>"$out/install.log" &
installer=$!
qb_answer Quorbell y 60 || qb_die "the installer's question did not come (see $out/install.log)"
qb_find_window Quorbell 60 >/dev/null || qb_die "no result message (see $out/install.log)"
sleep 0.5
qb_screenshot "$out/result.png" || qb_log "no screenshot of the result message"
qb_answer Quorbell Return 30 || qb_die "the result message stayed open"
qb_wait_pid "$installer" 60
status=$?
[ "$status" != 124 ] || qb_die "the installer did not end"
message=$(qb_messages "$out/install.log" | tail -n 1)

registered=$(qb_ini_value "$windir/system.ini" boot SCRNSAVE.EXE)
saver_shot=
if [ -n "$registered" ]; then
    # Start the screensaver the way Windows would: by its registered path.
    qb_log "starting the registered screensaver $registered /s"
    "$QB_WINE64" "$registered" /s 2>>"$out/install.log" &
    saver=$!
    if qb_find_window "Quorbell Sample Saver" 20 >/dev/null; then
        sleep 1
        qb_screenshot "$out/saver.png" && saver_shot=$out/saver.png
    fi
    xdotool mousemove 10 10 mousemove 400 300 key space
    qb_wait_pid "$saver" 10 >/dev/null
fi
qb_end_prefix
active=$(qb_registry_value "$WINEPREFIX/user.reg" 'Control Panel\\Desktop' ScreenSaveActive)

check() {
    if cmp -s "$1" "$2"; then echo "equal to $3"; else echo "DIFFERS from $3"; fi
}

cat "$QB_WIN_BIN_DIR/quorbell-sample.scr" "$QB_SAMPLE_APPEND" >"$out/expected-saver.scr"
echo
echo "$(basename "$package"): installer exit code: $status; its message: \"$message\""
echo "Installed into the Windows directory C:\\windows of the Wine prefix $out/wine-prefix,"
echo "that is $windir:"
for name in "$QB_SAMPLE_SAVER_NAME" "$QB_SAMPLE_TAIL_NAME"; do
    if [ -f "$windir/$name" ]; then
        printf '  %-28s %7d bytes\n' "$name" "$(stat -c %s "$windir/$name")"
    else
        printf '  %-28s missing\n' "$name"
    fi
done
echo "  the saver is $(check "$windir/$QB_SAMPLE_SAVER_NAME" "$out/expected-saver.scr" \
    "quorbell-sample.scr + samples/sample-message.txt")"
echo "  the tail is $(check "$windir/$QB_SAMPLE_TAIL_NAME" "$QB_SAMPLE_TAIL" samples/README.TXT)"
echo "system.ini ($windir/system.ini), [boot]: SCRNSAVE.EXE=${registered:-(none)}"
echo "user.reg ($WINEPREFIX/user.reg), [Control Panel\\Desktop]: \"ScreenSaveActive\"=\"${active:-(none)}\""
echo "Screenshots:"
echo "  the result message:          $out/result.png"
[ -z "$saver_shot" ] || echo "  the installed saver running: $saver_shot"
echo "  the progress window (kept from an end-to-end run): $root/docs/progress.png"

if [ "$status" != 0 ] || [ -z "$registered" ] || [ "$active" != 1 ] ||
    ! cmp -s "$windir/$QB_SAMPLE_SAVER_NAME" "$out/expected-saver.scr"; then
    qb_die "the sample package did not install as expected"
fi
