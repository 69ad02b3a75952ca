#!/usr/bin/env bash
# run_e2e.sh CASE: one end-to-end test of a Windows build of the installer
# under Wine. Exit code 0 passed, 1 failed, 77 skipped (build missing).
#
# "template" makes the run's Wine prefix template (a CTest fixture); every
# other case copies it to a fresh prefix of its own, with its own Xvfb, so
# cases can run in parallel. Set by CTest:
#   QB_SOURCE_DIR   the source tree
#   QB_E2E_ARCH     win32 or win64: the build under test
#   QB_WIN_BIN_DIR  that build's bin/ (installer, sample saver, helpers)
#   QB_TOOL         the host build's quorbell
#   QB_E2E_DIR      where the template and the artifacts go
# win32 cases run inside scripts/run32.sh.
set -u -o pipefail

: "${QB_SOURCE_DIR:?}" "${QB_E2E_ARCH:?}" "${QB_WIN_BIN_DIR:?}" "${QB_TOOL:?}" "${QB_E2E_DIR:?}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Scratch prefixes beside the template, so they can hard-link its DLLs.
QB_SCRATCH_ROOT=$QB_E2E_DIR/tmp
mkdir -p "$QB_SCRATCH_ROOT"
source "$QB_SOURCE_DIR/scripts/wine-env.sh"
source "$QB_SOURCE_DIR/samples/sample-package.sh"
source "$here/e2e_lib.sh"

case_template() {
    e2e_require_inputs
    qb_require_tools
    qb_session_begin
    qb_make_template "$E2E_TEMPLATE"
}

# Stored members (with a lead), one appended stream: every member file
# equals its input, the saver is registered by its 8.3 path and switched on.
case_stored_install() {
    e2e_begin
    qb_bulk_data "$W/lead.dat" 40000
    e2e_build "$W/stored.exe" --stored --lead "$W/lead.dat" --lead-name QBLEAD.DAT \
        --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    e2e_install "$W/stored.exe" Return
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    check_installed "$W/expected.scr" QBLEAD.DAT "$W/lead.dat"
}

# Packed members, both appended streams, a progress window: the saver is the
# saver's bytes, then the first stream's, then the second's.
case_packed_install() {
    e2e_begin
    qb_bulk_data "$W/second.dat" 300000
    e2e_build "$W/packed.exe" --append "$QB_SAMPLE_APPEND" --append "$W/second.dat" \
        --success "$QB_SAMPLE_SUCCESS" --progress "$QB_SAMPLE_PROGRESS"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" "$W/second.dat" >"$W/expected.scr"
    e2e_install "$W/packed.exe" Return
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    # The progress window and the success box.
    expect_eq "dialogs created" "$(e2e_dialog_count)" 2
    check_installed "$W/expected.scr"
}

# The sample package's question answered No: nothing is written.
case_confirm_no() {
    e2e_begin
    e2e_sample_package "$W/sample.exe"
    e2e_install "$W/sample.exe" n
    expect_eq "exit code" "$E2E_STATUS" 2
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_CONFIRM"
    expect_eq "dialogs created" "$(e2e_dialog_count)" 1
    check_not_installed
}

# The sample package's question answered Yes: the sample is installed.
case_confirm_yes() {
    e2e_begin
    e2e_sample_package "$W/sample.exe"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    e2e_install "$W/sample.exe" y Return
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_CONFIRM
$QB_SAMPLE_SUCCESS"
    check_installed "$W/expected.scr"
}

# An open "Display Properties" window is asked to quit once the saver is
# registered.
case_display_properties_quit() {
    e2e_begin
    e2e_build "$W/quit.exe" --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    e2e_start_display_properties
    e2e_install "$W/quit.exe" Return
    expect_eq "exit code" "$E2E_STATUS" 0
    qb_wait_pid "$E2E_DP_PID" 10
    expect_eq "display-properties.exe exit code (0: it got WM_QUIT)" "$?" 0
    expect_eq "display-properties.exe status" "$(cat "$E2E_DP_STATUS")" quit
    check_installed "$W/expected.scr"
}

# The saver's file is held open, unshared, by the "Display Properties"
# window's process: the installer asks it to quit and creates the file again.
case_locked_saver_retry() {
    e2e_begin
    e2e_build "$W/locked.exe" --stored --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    e2e_start_display_properties --hold "C:\\windows\\$QB_SAMPLE_SAVER_NAME"
    local started elapsed_ms
    started=$(date +%s%N)
    e2e_install "$W/locked.exe" Return
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    expect_eq "exit code" "$E2E_STATUS" 0
    qb_wait_pid "$E2E_DP_PID" 10
    expect_eq "display-properties.exe exit code (0: it got WM_QUIT)" "$?" 0
    expect_eq "display-properties.exe status" "$(cat "$E2E_DP_STATUS")" quit
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    # The second attempt waits a second after the quit request.
    [ "$elapsed_ms" -ge 1000 ] || fail "the install took $elapsed_ms ms: no wait before the retry"
    check_installed "$W/expected.scr"
}

# The saver's packed stream is damaged: the failure message is shown, no
# member file is written, nothing registered.
case_corrupt_packed() {
    e2e_begin
    e2e_build "$W/corrupt.exe" --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    # The payload starts right after the stub; the saver's stream comes first.
    overwrite_bytes "$W/corrupt.exe" $(($(stat -c %s "$E2E_STUB") + 512)) 64
    e2e_install "$W/corrupt.exe" Return
    expect_eq "exit code" "$E2E_STATUS" 1
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_FAILURE"
    check_not_installed
}

# A stored package whose appended stream is damaged: found before the stored
# saver is written.
case_corrupt_stored_append() {
    e2e_begin
    qb_bulk_data "$W/append.dat" 100000
    e2e_build "$W/corrupt.exe" --stored --append "$W/append.dat" --success "$QB_SAMPLE_SUCCESS"
    overwrite_bytes "$W/corrupt.exe" \
        $(($(stat -c %s "$E2E_STUB") + $(stat -c %s "$E2E_SAVER_IN") + 4096)) 64
    e2e_install "$W/corrupt.exe" Return
    expect_eq "exit code" "$E2E_STATUS" 1
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_FAILURE"
    check_not_installed
}

# e2e_quiet_run PACKAGE [EXIT_CODE]: runs a quiet package with nobody
# answering and fails if any window of it or any message box shows up
# meanwhile; the exit code must be EXIT_CODE (0).
e2e_quiet_run() {
    local class
    class="^$(basename "$1" | sed 's/\./\\./g')\$"
    e2e_start_install "$1"
    while kill -0 "$E2E_PID" 2>/dev/null; do
        if xdotool search --class "$class" >/dev/null 2>&1 ||
            xdotool search --name '^Quorbell$' >/dev/null 2>&1; then
            fail "a window appeared in quiet mode"
        fi
        sleep 0.05
    done
    e2e_finish_install
    expect_eq "exit code" "$E2E_STATUS" "${2:-0}"
    expect_eq "messages" "$(e2e_messages)" ""
    expect_eq "dialogs created" "$(e2e_dialog_count)" 0
}

# Quiet mode: no progress window and no result message, though both texts
# are set; success and failure alike.
case_quiet_mode() {
    e2e_begin
    e2e_build "$W/quiet.exe" --quiet --append "$QB_SAMPLE_APPEND" \
        --success "$QB_SAMPLE_SUCCESS" --progress "$QB_SAMPLE_PROGRESS"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    e2e_quiet_run "$W/quiet.exe"
    check_installed "$W/expected.scr"
}

case_quiet_failure() {
    e2e_begin
    e2e_build "$W/quiet.exe" --quiet --success "$QB_SAMPLE_SUCCESS" --progress "$QB_SAMPLE_PROGRESS"
    overwrite_bytes "$W/quiet.exe" $(($(stat -c %s "$E2E_STUB") + 512)) 64
    e2e_quiet_run "$W/quiet.exe" 1
    check_not_installed
}

# progress_window_shot PNG: waits for the progress window of the running
# install and screenshots it, painted (eight colours or more where it is),
# before the result box appears. Prints the window's geometry as WxH+X+Y.
# What it saw goes to $W/watch.log.
progress_window_shot() {
    local shot=$1 class window deadline geometry colours WIDTH HEIGHT X Y
    class="^$(basename "$E2E_PACKAGE" | sed 's/\./\\./g')\$"
    deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        kill -0 "$E2E_PID" 2>/dev/null || {
            wait "$E2E_PID"
            watch_fail "the installer ended (exit code $?) before its progress window was seen"
        }
        xdotool search --name '^Quorbell$' >/dev/null 2>&1 &&
            watch_fail "the result box came before the progress window was seen: make the package larger"
        # Wine also makes 1 x 1 helper windows for the process: the dialog is
        # the one of a real size.
        for window in $(xdotool search --class "$class" 2>/dev/null); do
            geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || continue
            eval "$geometry"
            [ "$WIDTH" -ge 50 ] || continue
            # xwd fails now and then while a window is being mapped.
            qb_screenshot "$W/shot-attempt.png" 2>>"$W/watch.log" || continue
            # Keep the shot only if the window stood still around it and no
            # result box had come.
            if xdotool search --name '^Quorbell$' >/dev/null 2>&1 ||
                [ "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" != "$geometry" ]; then
                echo "$(date +%T.%N) ${geometry//$'\n'/ }: changed during the shot" >>"$W/watch.log"
                continue
            fi
            colours=$(convert "$W/shot-attempt.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
                -format %k info:)
            echo "$(date +%T.%N) ${geometry//$'\n'/ }: $colours colours" >>"$W/watch.log"
            if [ "$colours" -ge 8 ]; then
                mv "$W/shot-attempt.png" "$shot"
                echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
                return 0
            fi
        done
        sleep 0.02
    done
    watch_fail "no painted progress window within 60 s"
}

watch_fail() {
    echo "--- windows seen:" >&2
    tail -n 20 "$W/watch.log" >&2 2>/dev/null
    fail "$1"
}

# e2e_progress_install NAME [build options...]: builds $W/NAME.exe, the
# sample saver with 24 MiB appended (long enough for the progress window to
# be seen) and the success and progress texts, plus the options given. Takes
# the blank screen ($W/blank.png), installs, shoots the progress window
# ($W/shot.png, its geometry WxH+X+Y in E2E_GEOMETRY) and answers the
# result: exit code 0 and the success message. $W/expected.scr is the saver
# it should install.
e2e_progress_install() {
    local name=$1
    shift
    qb_bulk_data "$W/bulk.dat" $((24 * 1024 * 1024))
    E2E_PACKAGE=$W/$name.exe
    e2e_build "$E2E_PACKAGE" --append "$W/bulk.dat" \
        --success "$QB_SAMPLE_SUCCESS" --progress "$QB_SAMPLE_PROGRESS" "$@"
    cat "$E2E_SAVER_IN" "$W/bulk.dat" >"$W/expected.scr"
    qb_screenshot "$W/blank.png"
    e2e_start_install "$E2E_PACKAGE"
    E2E_GEOMETRY=$(progress_window_shot "$W/shot.png") || exit 1
    e2e_answer Return
    e2e_finish_install
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
}

# keep_progress_shot NAME: keeps the progress window of $W/shot.png with a
# 24-pixel margin as the artifact NAME.png.
keep_progress_shot() {
    local width height x y kept=$QB_E2E_DIR/artifacts/$1.png
    IFS='x+' read -r width height x y <<<"$E2E_GEOMETRY"
    mkdir -p "$QB_E2E_DIR/artifacts"
    convert "$W/shot.png" -crop "$((width + 48))x$((height + 48))+$((x - 24))+$((y - 24))" +repage "$kept"
    echo "screenshot: $kept"
}

# A large packed package with a progress text: the progress window is on
# screen, painted (the icon alone has more colours than the frame and face of
# a window not painted yet, which have five at most; the text and the bar add
# theirs: Wine's shows 11), centred, while the install runs. Its picture is
# kept.
case_progress_screenshot() {
    local width height x y changed
    e2e_begin
    e2e_progress_install progress

    # Present: the shot differs from the blank screen over an area the size
    # of the dialog, centred on the 1024 x 768 screen.
    IFS='x+' read -r width height x y <<<"$E2E_GEOMETRY"
    echo "progress window: $E2E_GEOMETRY"
    if [ "$width" -lt 150 ] || [ "$height" -lt 40 ]; then
        fail "progress window too small: $E2E_GEOMETRY"
    fi
    local off_x=$((2 * x + width - 1024)) off_y=$((2 * y + height - 768))
    if [ "${off_x#-}" -gt 4 ] || [ "${off_y#-}" -gt 4 ]; then
        fail "progress window not centred: $E2E_GEOMETRY"
    fi
    changed=$(compare -metric AE "$W/blank.png" "$W/shot.png" null: 2>&1)
    [ "${changed%%.*}" -ge $((width * height * 9 / 10)) ] ||
        fail "only $changed pixels differ from a blank screen; the window covers $((width * height))"

    keep_progress_shot progress
    cp "$W/shot.png" "$QB_E2E_DIR/artifacts/progress-screen.png"
    check_installed "$W/expected.scr"
}

# DLLs named like system ones lie beside the package (comctl32, which the
# installer uses, and uxtheme, which comctl32 pulls in), and Wine is told to
# prefer such copies over its own: the installer loads neither and installs
# as usual. (version.dll is left out: Wine's own user32 imports it, so Wine
# resolves it before any program code runs; Windows' user32 does not.)
case_planted_dlls() {
    local dll overrides=$WINEDLLOVERRIDES
    e2e_begin
    mkdir -p "$W/downloads"
    e2e_build "$W/downloads/setup.exe" --append "$QB_SAMPLE_APPEND" \
        --success "$QB_SAMPLE_SUCCESS" --progress "$QB_SAMPLE_PROGRESS"
    for dll in comctl32 uxtheme; do
        cp "$E2E_PLANTED_DLL" "$W/downloads/$dll.dll"
    done
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    export WINEDLLOVERRIDES="$overrides;comctl32,uxtheme=n,b"
    e2e_install "$W/downloads/setup.exe" Return
    export WINEDLLOVERRIDES=$overrides
    expect_eq "planted DLLs loaded" "$(cd "$W/downloads" && echo *.loaded)" "*.loaded"
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    check_installed "$W/expected.scr"
}

# e2e_install_first: installs the sample saver as an earlier version and
# keeps what it installed: $W/installed.scr, .txt and system.ini.
e2e_install_first() {
    e2e_build "$W/first.exe" --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    e2e_install "$W/first.exe" Return
    expect_eq "first install's exit code" "$E2E_STATUS" 0
    cp "$WINDIR/$QB_SAMPLE_SAVER_NAME" "$W/installed.scr"
    cp "$WINDIR/$QB_SAMPLE_TAIL_NAME" "$W/installed.txt"
    cp "$WINDIR/system.ini" "$W/system.ini.installed"
}

# check_upgrade_failed: exit code 1 and the failure message; the earlier
# version's files and system.ini byte-identical, no temporary left.
check_upgrade_failed() {
    expect_eq "exit code" "$E2E_STATUS" 1
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_FAILURE"
    cmp -s "$WINDIR/$QB_SAMPLE_SAVER_NAME" "$W/installed.scr" || fail "the installed saver changed"
    cmp -s "$WINDIR/$QB_SAMPLE_TAIL_NAME" "$W/installed.txt" || fail "the installed tail changed"
    cmp -s "$WINDIR/system.ini" "$W/system.ini.installed" || fail "system.ini changed"
    check_no_temporary
}

# check_no_temporary: no installer temporary (qb*.tmp) left in the Windows
# directory.
check_no_temporary() {
    local left
    left=$(find "$WINDIR" -maxdepth 1 -iname 'qb*.tmp')
    [ -z "$left" ] || fail "a temporary was left: $left"
}

# flip_byte FILE OFFSET: inverts the lowest bit of one byte.
flip_byte() {
    local byte
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# A damaged packed upgrade leaves the earlier version as it was.
case_upgrade_damaged_packed() {
    e2e_begin
    e2e_install_first
    qb_bulk_data "$W/newer.dat" 100000
    e2e_build "$W/upgrade.exe" --append "$W/newer.dat" --success "$QB_SAMPLE_SUCCESS"
    overwrite_bytes "$W/upgrade.exe" $(($(stat -c %s "$E2E_STUB") + 512)) 64
    e2e_install "$W/upgrade.exe" Return
    check_upgrade_failed
}

# A download cut short: the earlier version stays.
case_upgrade_truncated() {
    e2e_begin
    e2e_install_first
    qb_bulk_data "$W/newer.dat" 100000
    e2e_build "$W/upgrade.exe" --append "$W/newer.dat" --success "$QB_SAMPLE_SUCCESS"
    truncate -s $(($(stat -c %s "$W/upgrade.exe") - 1000)) "$W/upgrade.exe"
    e2e_install "$W/upgrade.exe" Return
    check_upgrade_failed
}

# One flipped bit in a stored saver: only the digest record shows it.
case_upgrade_stored_flipped() {
    e2e_begin
    e2e_install_first
    e2e_build "$W/upgrade.exe" --stored --success "$QB_SAMPLE_SUCCESS"
    flip_byte "$W/upgrade.exe" $(($(stat -c %s "$E2E_STUB") + 1000))
    e2e_install "$W/upgrade.exe" Return
    check_upgrade_failed
}

# A sound upgrade replaces the earlier version.
case_upgrade_good() {
    e2e_begin
    e2e_install_first
    qb_bulk_data "$W/newer.dat" 100000
    e2e_build "$W/upgrade.exe" --append "$W/newer.dat" --success "$QB_SAMPLE_SUCCESS"
    cat "$E2E_SAVER_IN" "$W/newer.dat" >"$W/expected.scr"
    e2e_install "$W/upgrade.exe" Return
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    check_no_temporary
    check_installed "$W/expected.scr"
}

# answer_while_running PID...: both copies show a box titled "Quorbell", one
# after the other; a key meant for the first can land on the second, so
# every box that comes up is answered until all the copies have ended.
answer_while_running() {
    local deadline=$((SECONDS + 90)) window pid running
    while :; do
        running=
        for pid in "$@"; do
            kill -0 "$pid" 2>/dev/null && running=yes
        done
        [ -n "$running" ] || return 0
        [ $SECONDS -lt $deadline ] || fail "the copies were still running after 90 s"
        if window=$(qb_find_window Quorbell 1); then
            xdotool windowfocus "$window" 2>/dev/null
            xdotool key --clearmodifiers Return
            qb_wait_window_gone "$window" 2
        fi
    done
}

# Two copies started together: the second waits for the first; both end
# with exit code 0 and the saver correct.
case_two_at_once() {
    local first second first_log
    e2e_begin
    e2e_build "$W/one.exe" --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    cp "$W/one.exe" "$W/two.exe"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    e2e_start_install "$W/one.exe"
    first=$E2E_PID first_log=$E2E_WINE_LOG
    e2e_start_install "$W/two.exe"
    second=$E2E_PID
    answer_while_running "$first" "$second"
    qb_wait_pid "$first" 60
    expect_eq "first copy's exit code" "$?" 0
    qb_wait_pid "$second" 60
    expect_eq "second copy's exit code" "$?" 0
    expect_eq "first copy's messages" "$(E2E_WINE_LOG=$first_log e2e_messages)" "$QB_SAMPLE_SUCCESS"
    expect_eq "second copy's messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    check_installed "$W/expected.scr"
}

# Started by name through PATH from another folder: the package is the
# program's own file, wherever argument 0 points.
case_path_start() {
    e2e_begin
    mkdir -p "$W/bin" "$W/elsewhere"
    e2e_build "$W/bin/qbsetup.exe" --append "$QB_SAMPLE_APPEND" --success "$QB_SAMPLE_SUCCESS"
    cat "$E2E_SAVER_IN" "$QB_SAMPLE_APPEND" >"$W/expected.scr"
    E2E_WINE_LOG=$W/path-start.log
    (cd "$W/elsewhere" && WINEPATH=$(qb_windows_path "$W/bin") exec "$QB_WINE64" cmd /c qbsetup) \
        2>"$E2E_WINE_LOG" &
    E2E_PID=$!
    e2e_answer Return
    e2e_finish_install
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    check_installed "$W/expected.scr"
}

# wine_quorbell ARGS...: the Windows build of quorbell, run under Wine.
wine_quorbell() {
    "$QB_WINE64" "$QB_WIN_BIN_DIR/quorbell.exe" "$@"
}

# The Windows build of quorbell, run under Wine, builds the sample package
# byte for byte as the host's does.
case_tool_under_wine() {
    local tool=$QB_WIN_BIN_DIR/quorbell.exe
    [ -f "$tool" ] || { echo "SKIP: $tool is missing"; exit 77; }
    e2e_begin
    e2e_sample_package "$W/host.exe"
    # The same build, every file named as Wine's programs see it.
    QB_SAMPLE_TAIL=$(qb_windows_path "$QB_SAMPLE_TAIL") QB_SAMPLE_APPEND=$(qb_windows_path "$QB_SAMPLE_APPEND") \
        qb_build_sample_package wine_quorbell "$(qb_windows_path "$E2E_STUB")" \
        "$(qb_windows_path "$E2E_SAVER_IN")" "$(qb_windows_path "$W/wine.exe")" >"$W/wine-build.log" 2>&1 ||
        { cat "$W/wine-build.log" >&2; fail "quorbell.exe build failed under Wine"; }
    cmp "$W/host.exe" "$W/wine.exe" || fail "the package built by quorbell.exe differs from the host tool's"
}

source "$here/branded_case.sh"

name=${1:?usage: run_e2e.sh CASE}
declare -F "case_$name" >/dev/null || { echo "run_e2e.sh: no case '$name'" >&2; exit 2; }
"case_$name"
echo "PASS: $name"
