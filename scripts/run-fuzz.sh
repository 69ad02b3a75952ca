#!/usr/bin/env bash
# Builds one of the libFuzzer targets in the fuzz preset (clang, ASan, UBSan)
# and runs it for a while on a working copy of its seed corpus.
#
# usage: scripts/run-fuzz.sh SECONDS [decode|roundtrip|package|install]   (default decode)
#   decode     decodeStream on arbitrary bytes (tests/fuzz/decode_fuzz.cpp)
#   roundtrip  encode then decode arbitrary plain bytes (roundtrip_fuzz.cpp)
#   package    info/verify's package reader on a fuzzed block and payload
#   install    the installer on the simulated desktop, fuzzed block and payload
# Findings land in build/fuzz/ as TARGET-crash-*, TARGET-timeout-*, ...
# Every host build replays the seed corpora as tests (fuzz_corpus.*).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/run-fuzz.sh SECONDS [decode|roundtrip|package|install]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
seconds=$1
target=${2:-decode}
[[ $seconds =~ ^[0-9]+$ ]] || usage
case $target in decode | roundtrip | package | install) ;; *) usage ;; esac
command -v clang++ >/dev/null || { echo "run-fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 2; }

out=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzz" -j 2

# The package target starts from the install target's seeds: both read the
# same input layout.
seeds=$target
[ "$target" = package ] && seeds=install
corpus=$out/corpus-$target
mkdir -p "$corpus"
cp -n tests/fuzz/corpus/"$seeds"/* "$corpus"/

# The package target writes its package file to TMPDIR: a folder of this
# run, in RAM where there is some.
scratch=$(mktemp -d "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/qb-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
"$out/bin/${target}_fuzz" -max_total_time="$seconds" -max_len=40000 -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/$target-" "$corpus"
