# The branded package: sourced by run_e2e.sh, whose e2e_progress_install
# and keep_progress_shot it uses. Kept apart so the case adds one line to
# the shared script.

# A package with the author's icon and version information installs as any
# other, and its progress window draws the author's icon: the window shows
# the icon's violet and orange, which the bell has not. Its picture is kept.
case_branded_progress() {
    local width height x y histogram violet orange
    e2e_begin
    python3 "$QB_SOURCE_DIR/tests/tool/make_test_icon.py" "$W/author.ico" || fail "cannot draw the test icon"
    e2e_progress_install Aurora-setup --icon "$W/author.ico" --version-info FileVersion=2.5.0.17 \
        --version-info "ProductName=Aurora" --version-info "CompanyName=Nordlys Works"
    "$QB_TOOL" info "$E2E_PACKAGE" | grep -q '^icon 1020: 3 images$' || fail "info does not show the author's icon"
    check_installed "$W/expected.scr"

    IFS='x+' read -r width height x y <<<"$E2E_GEOMETRY"
    histogram=$(convert "$W/shot.png" -crop "${width}x${height}+${x}+${y}" +repage -format %c histogram:info:)
    violet=$(awk '/#6E28AA/ { sub(":", "", $1); print $1 }' <<<"$histogram")
    orange=$(awk '/#FA9614/ { sub(":", "", $1); print $1 }' <<<"$histogram")
    echo "author's icon in the progress window: ${violet:-0} violet, ${orange:-0} orange pixels"
    [ "${violet:-0}" -ge 40 ] && [ "${orange:-0}" -ge 10 ] ||
        fail "the progress window does not show the author's icon (violet ${violet:-0}, orange ${orange:-0} pixels)"

    keep_progress_shot progress-branded
}
