# The branded package: sourced by run_e2e.sh, whose progress_window_shot it
# uses. Kept apart so the case adds one line to the shared script.

# A package with the author's icon and version information installs as any
# other, and its progress window draws the author's icon: the window shows
# the icon's violet and orange, which the bell has not. Its picture is kept.
case_branded_progress() {
    local geometry width height x y histogram violet orange
    e2e_begin
    e2e_generate "$W/bulk.dat" $((24 * 1024 * 1024))
    python3 "$QB_SOURCE_DIR/tests/tool/make_test_icon.py" "$W/author.ico" || fail "cannot draw the test icon"
    E2E_PACKAGE=$W/Aurora-setup.exe
    e2e_build "$E2E_PACKAGE" --append "$W/bulk.dat" \
        --success "$QB_SAMPLE_SUCCESS" --progress "$QB_SAMPLE_PROGRESS" \
        --icon "$W/author.ico" --version-info FileVersion=2.5.0.17 \
        --version-info "ProductName=Aurora" --version-info "CompanyName=Nordlys Works"
    "$QB_TOOL" info "$E2E_PACKAGE" | grep -q '^icon 1020: 3 images$' || fail "info does not show the author's icon"
    cat "$E2E_SAVER_IN" "$W/bulk.dat" >"$W/expected.scr"
    e2e_start_install "$E2E_PACKAGE"
    geometry=$(progress_window_shot "$W/shot.png") || exit 1
    e2e_answer Return
    e2e_finish_install
    expect_eq "exit code" "$E2E_STATUS" 0
    expect_eq "messages" "$(e2e_messages)" "$QB_SAMPLE_SUCCESS"
    check_installed "$W/expected.scr"

    IFS='x+' read -r width height x y <<<"$geometry"
    histogram=$(convert "$W/shot.png" -crop "${width}x${height}+${x}+${y}" +repage -format %c histogram:info:)
    violet=$(awk '/#6E28AA/ { sub(":", "", $1); print $1 }' <<<"$histogram")
    orange=$(awk '/#FA9614/ { sub(":", "", $1); print $1 }' <<<"$histogram")
    echo "author's icon in the progress window: ${violet:-0} violet, ${orange:-0} orange pixels"
    [ "${violet:-0}" -ge 40 ] && [ "${orange:-0}" -ge 10 ] ||
        fail "the progress window does not show the author's icon (violet ${violet:-0}, orange ${orange:-0} pixels)"

    mkdir -p "$QB_E2E_DIR/artifacts"
    convert "$W/shot.png" -crop "$((width + 48))x$((height + 48))+$((x - 24))+$((y - 24))" +repage \
        "$QB_E2E_DIR/artifacts/progress-branded.png"
    echo "screenshot: $QB_E2E_DIR/artifacts/progress-branded.png"
}
