#!/usr/bin/env bash
# Cross-compiles the core, quillmarsh-cli.exe and the core and CLI tests for
# 64-bit Windows with MinGW-w64, runs the tests under Wine, and checks that the
# Windows CLI prints and writes the same bytes as the Linux one (build/, made
# by scripts/build.sh) on the sample plugins.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
scripts/install-deps.sh
mkdir -p "$out"

# GoogleTest for the target, from Debian's source package.
if [[ ! -f $out/googletest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$out/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF -DCMAKE_INSTALL_PREFIX="$out/googletest" >/dev/null
  cmake --build "$out/googletest-build" --parallel "$(nproc)" --target install >/dev/null
fi

# CLI11 is header-only: the target sees only its headers, not the rest of /usr/include.
mkdir -p "$out/cli11/include"
ln -sfn /usr/include/CLI "$out/cli11/include/CLI"
cat >"$out/cli11/CLI11Config.cmake" <<CONFIG
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$out/cli11/include")
CONFIG

# nlohmann-json is header-only too.
mkdir -p "$out/nlohmann/include"
ln -sfn /usr/include/nlohmann "$out/nlohmann/include/nlohmann"
cat >"$out/nlohmann/nlohmann_jsonConfig.cmake" <<CONFIG
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$out/nlohmann/include")
CONFIG

# zstd's static library for the target, built from Debian's source package
# (there is no MinGW package of it). apt-get source reads a sources list of
# this script's own; a plain update afterwards puts the lists back as they were.
if [[ ! -f $out/zstd/lib/cmake/zstd/zstdConfig.cmake ]]; then
  mkdir -p "$out/zstd-source"
  sources=$out/zstd-source/sources.list
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$sources"
  apt_source=(-o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=/dev/null)
  apt-get "${apt_source[@]}" update -qq
  (cd "$out/zstd-source" && apt-get "${apt_source[@]}" source -qq --download-only libzstd)
  apt-get update -qq
  tar -xf "$(ls "$out"/zstd-source/libzstd_*.orig.tar.* | head -n 1)" -C "$out/zstd-source"
  zstd_src=$(find "$out/zstd-source" -maxdepth 1 -mindepth 1 -type d -name 'zstd*' | head -n 1)
  cmake -S "$zstd_src/build/cmake" -B "$out/zstd-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF \
    -DZSTD_MULTITHREAD_SUPPORT=OFF -DCMAKE_INSTALL_PREFIX="$out/zstd" >/dev/null
  cmake --build "$out/zstd-build" --parallel "$(nproc)" --target install >/dev/null
fi

# -O2 as the Linux build: GCC 12 warns falsely about std::string at -O3.
cmake -S . -B "$out/project" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DQUILLMARSH_BUILD_UI=OFF -DQUILLMARSH_BUILD_BENCH=OFF \
  -DGTest_DIR="$out/googletest/lib/cmake/GTest" -DCLI11_DIR="$out/cli11" \
  -Dnlohmann_json_DIR="$out/nlohmann" -Dzstd_DIR="$out/zstd/lib/cmake/zstd" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$out/project" --parallel "$(nproc)" --target quillmarsh-cli core_tests cli_tests

source scripts/wine-env.sh
start_wine

# Each test program gets a time limit, so that a test that hangs fails this
# step within minutes and the log names it, rather than stalling the run.
run_windows_tests() {
  local program=$1 log status=0
  log=$(mktemp)
  timeout --kill-after=10 600 "$wine" "$program" >"$log" 2>&1 || status=$?
  if ((status == 0)); then
    grep -E '^\[  (PASSED|SKIPPED) ' "$log" | grep -vE '\([0-9]+ ms\)$' || true
  else
    cat "$log"
    ((status == 124)) && echo "$(basename "$program") did not finish within 600 s; the test it was running is the last one started above" >&2
  fi
  rm -f "$log"
  return "$status"
}
run_windows_tests "$out/project/tests/core/core_tests.exe"
run_windows_tests "$out/project/tests/cli/cli_tests.exe"

scripts/compare-windows-cli.sh "$root/build/cli/quillmarsh-cli" "$out/project/cli/quillmarsh-cli.exe"
