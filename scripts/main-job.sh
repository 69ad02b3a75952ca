#!/usr/bin/env bash
# The main job, on a fresh Debian 12 machine as root: installs what is
# needed, builds every preset, builds the sample package with `quorbell
# build`, installs the 32-bit package (the product) into a fresh Wine prefix
# on a virtual display (answering its question Yes) through scripts/run32.sh,
# and prints what was installed and where, and the installer's size.
#
# Everything it makes lands in build/main-job/: the packages, the Wine prefix
# (kept, to look into), the screenshots.
set -u -o pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)

bash scripts/install-deps.sh || { echo "error: installing the dependencies failed" >&2; exit 1; }
bash scripts/build-all.sh || { echo "error: the build failed" >&2; exit 1; }

QB_WIN64_BIN_DIR=$root/build/win64/bin
QB_WIN32_BIN_DIR=$root/build/win32/bin
tool=$root/build/host/bin/quorbell
out=$root/build/main-job
source samples/sample-package.sh

rm -rf "$out"
mkdir -p "$out"

# The product is the 32-bit package; the 64-bit one is the same package on the
# x86_64 build of the installer.
package32=$out/quorbell-sample-setup.exe
package64=$out/quorbell-sample-setup-x64.exe
qb_build_sample_package "$tool" "$QB_WIN32_BIN_DIR/quorbell-setup.exe" \
    "$QB_WIN32_BIN_DIR/quorbell-sample.scr" "$package32" ||
    { echo "error: building the 32-bit sample package failed" >&2; exit 1; }
qb_build_sample_package "$tool" "$QB_WIN64_BIN_DIR/quorbell-setup.exe" \
    "$QB_WIN64_BIN_DIR/quorbell-sample.scr" "$package64" ||
    { echo "error: building the 64-bit sample package failed" >&2; exit 1; }
echo
echo "Sample packages:"
"$tool" info "$package32" 2>/dev/null | sed 's/^/  /' || ls -l "$package32"
for package in "$package32" "$package64"; do
    printf '  %-60s %9d bytes\n' "$package" "$(stat -c %s "$package")"
done
echo
echo "The installer's size:"
python3 bench/stub_size.py "$QB_WIN32_BIN_DIR/quorbell-setup.exe" | sed 's/^/  /'
echo
bash scripts/run32.sh bash scripts/install-sample.sh "$package32" "$QB_WIN32_BIN_DIR" "$out"

