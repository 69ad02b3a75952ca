#!/usr/bin/env bash
# Builds everything and runs all tests: host unit tests, the same under
# AddressSanitizer and UBSan, checks of the Windows builds, and the
# end-to-end installs under Wine (the 32-bit product on both of its roads).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
QB_EXTRA_PRESETS=host-asan scripts/build-all.sh

ctest --preset host -j "$(nproc)" -LE e2e
# End to end under Wine and Xvfb: a case that fails is run once more, since
# a desktop under load now and then loses a window or a start; a fault of
# ours fails both times.
ctest --preset host -j "$(nproc)" -L e2e --repeat until-pass:2
# The 32-bit product once more on the emulated road (qemu in a private
# namespace), which machines whose kernel runs no 32-bit programs take.
QB_RUN32=emulated ctest --preset host -j "$(nproc)" --repeat until-pass:2 --no-tests=error \
  -R '^e2e[.]win32[.](template|packed_install|stored_install|upgrade_damaged_packed|planted_dlls)$'
ctest --preset host-asan -j "$(nproc)" -LE e2e
