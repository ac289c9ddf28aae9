#!/usr/bin/env bash
# Builds the Debian package build-package/quillmarsh_<version>_<arch>.deb:
# a Release build in its own folder, then CPack (dependencies from
# dpkg-shlibdeps). Install it with: apt-get install ./build-package/quillmarsh_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLMARSH_BUILD_TESTS=OFF -DQUILLMARSH_BUILD_BENCH=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
rm -f build-package/quillmarsh_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/quillmarsh_*.deb
