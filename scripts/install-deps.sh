#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# skipping the apt calls when everything is already there. With --fuzz, also
# clang and its libFuzzer runtime for scripts/fuzz.sh.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  # convert: JSON (nlohmann, header-only) and the zstd blobs of the tes3conv form
  nlohmann-json3-dev libzstd-dev
  xvfb xauth
  # OpenMW's esmtool, which the tests read cleaned and merged plugins with
  openmw-cs
  # the Debian package and its checks (scripts/package.sh, scripts/check-package.sh)
  dpkg-dev file man-db librsvg2-bin desktop-file-utils appstream shared-mime-info
  # the Windows build and its tests under Wine (scripts/build-windows.sh)
  g++-mingw-w64-x86-64-posix googletest wine64
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
