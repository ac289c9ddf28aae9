#!/usr/bin/env bash
# Builds the Debian package <folder>/quillmarsh_<version>_<arch>.deb with CPack
# (dependencies from dpkg-shlibdeps, binaries stripped). With no argument it
# makes a Release build in build-package/; given a folder already configured
# and built (the test run passes build/, whose -O2 code is the same), it
# packages that one without building again.
# Install it with: apt-get install ./build-package/quillmarsh_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-}
if [[ -z $folder ]]; then
  folder=build-package
  scripts/install-deps.sh
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMARSH_BUILD_TESTS=OFF -DQUILLMARSH_BUILD_BENCH=OFF >/dev/null
  cmake --build "$folder" --parallel "$(nproc)"
fi
rm -f "$folder"/quillmarsh_*.deb
(cd "$folder" && cpack -G DEB >/dev/null)
ls "$folder"/quillmarsh_*.deb
