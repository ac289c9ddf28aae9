#!/usr/bin/env bash
# Fuzzes the document path with libFuzzer for SECONDS (default 60), on one
# core, starting from the committed seeds in fuzz/corpus. New interesting
# inputs collect in build-fuzz/corpus; an input that makes the target fail
# is written to fuzz/crashes/, where the test suite replays it from then on.
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

scripts/install-deps.sh --fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLMARSH_FUZZ=ON -DQUILLMARSH_BUILD_UI=OFF -DQUILLMARSH_BUILD_TESTS=OFF -DQUILLMARSH_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target quillmarsh_fuzz

mkdir -p build-fuzz/corpus fuzz/crashes
exec nice build-fuzz/fuzz/quillmarsh_fuzz build-fuzz/corpus fuzz/corpus \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=fuzz/crashes/ -print_final_stats=1 "$@"
