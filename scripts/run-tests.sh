#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (GUI tests on Qt's
# offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
# The core and the CLI built for Windows, their tests run under Wine, and the
# Windows CLI compared with the Linux one on the sample plugins.
scripts/build-windows.sh
# The Debian package: built, then its contents and programs checked.
scripts/package.sh >/dev/null
scripts/check-package.sh build-package/quillmarsh_*.deb
scripts/run-sanitized-tests.sh
