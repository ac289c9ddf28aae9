#!/usr/bin/env bash
# Builds the core and command-line tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ (no editor, no benchmarks)
# and runs them there. The first finding ends its test with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
# Unoptimised: half the compile time of -O1, and the tests are small.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUILLMARSH_SANITIZE=ON -DQUILLMARSH_BUILD_UI=OFF -DQUILLMARSH_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize --parallel "$(nproc)" --target core_tests cli_tests help_tests
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --timeout 300
