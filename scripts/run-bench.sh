#!/usr/bin/env bash
# Builds the codec benchmark in the host preset, makes its corpus and runs
# it: one table, per file, in total and for the corpus as one file, of size
# and encode/decode throughput for the default and --best encodings and the
# plain and fast decoders, beside gzip -9 / gzip -d and xz -6 / xz -d in the
# same run, with the fast decoder's time over the plain one's and gzip -d's;
# then the codec's static footprint. Exits non-zero if a default stream
# differs from the reference coder's or any stream fails to round-trip.
#
# usage: scripts/run-bench.sh [SECONDS_PER_MEASUREMENT]   (default 0.5)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset host >/dev/null
cmake --build --preset host --target codec_bench -j "$(nproc)"
scripts/make-bench-corpus.sh build/bench-corpus >/dev/null
build/host/bin/codec_bench build/bench-corpus "${1:-0.5}"
