#!/usr/bin/env bash
# Fuzzes with libFuzzer for SECONDS (default 60) per target, on one core:
# the document path, starting from the committed seeds in fuzz/corpus; the
# cleaning search (a master and a plugin from one input), from
# fuzz/cleaning-corpus; the setup parsers (an openmw.cfg or a Morrowind.ini),
# from fuzz/setup-corpus; and the leveled-list merge (the versions of one list),
# from fuzz/merge-corpus. New interesting inputs collect in build-fuzz/; an
# input that makes a target fail is written to fuzz/crashes/ (with the
# target's name as prefix but for the document target's), where the test suite
# replays it from then on. FUZZ_TARGETS="cleaning" (or "document", "setup",
# "merge") runs some of them.
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=${FUZZ_TARGETS:-document cleaning setup merge}

scripts/install-deps.sh --fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLMARSH_FUZZ=ON -DQUILLMARSH_BUILD_UI=OFF -DQUILLMARSH_BUILD_TESTS=OFF -DQUILLMARSH_BUILD_BENCH=OFF >/dev/null
mkdir -p fuzz/crashes

for target in $targets; do
  case "$target" in
    document) binary=quillmarsh_fuzz; seeds=fuzz/corpus; prefix=fuzz/crashes/ ;;
    cleaning) binary=quillmarsh_fuzz_cleaning; seeds=fuzz/cleaning-corpus; prefix=fuzz/crashes/cleaning- ;;
    setup) binary=quillmarsh_fuzz_setup; seeds=fuzz/setup-corpus; prefix=fuzz/crashes/setup- ;;
    merge) binary=quillmarsh_fuzz_merge; seeds=fuzz/merge-corpus; prefix=fuzz/crashes/merge- ;;
    *) echo "unknown fuzz target: $target (document, cleaning, setup, merge)" >&2; exit 2 ;;
  esac
  cmake --build build-fuzz --target "$binary"
  mkdir -p "build-fuzz/corpus-$target"
  nice "build-fuzz/fuzz/$binary" "build-fuzz/corpus-$target" "$seeds" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$prefix" -print_final_stats=1 "$@"
done
