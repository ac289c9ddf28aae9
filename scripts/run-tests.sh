#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (GUI tests on Qt's
# offscreen platform). Each step reports how long it took, so a slow CI run
# shows where its time went.
set -euo pipefail
cd "$(dirname "$0")/.."

step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - start)) s" >&2
}

linux_tests() {
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
}

package_checks() {
  # The Debian package, made from build/ (the same -O2 code as a Release
  # build, stripped), then its contents and programs checked.
  scripts/package.sh build >/dev/null
  scripts/check-package.sh build/quillmarsh_*.deb
}

step "packages" scripts/install-deps.sh
step "build" scripts/build.sh
step "tests" linux_tests
# The core and the CLI built for Windows, their tests run under Wine, and the
# Windows CLI compared with the Linux one on the sample plugins.
step "Windows build and tests" scripts/build-windows.sh
step "Debian package" package_checks
step "sanitizer build and tests" scripts/run-sanitized-tests.sh
