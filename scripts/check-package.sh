#!/usr/bin/env bash
# Checks a built Debian package: its dependencies, the installed files, the
# desktop entry, AppStream data and MIME types pass their validators, the man
# pages render, and the packaged programs run from an unpacked copy.
# Usage: scripts/check-package.sh build-package/quillmarsh_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
version=$(dpkg-deb --field "$deb" Version)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$root"
app=org.quillmarsh.Quillmarsh
expected=(
  usr/bin/quillmarsh usr/bin/quillmarsh-cli
  usr/share/quillmarsh/readme.txt
  usr/share/applications/$app.desktop
  usr/share/metainfo/$app.metainfo.xml
  usr/share/mime/packages/quillmarsh.xml
  usr/share/icons/hicolor/scalable/apps/$app.svg
  usr/share/man/man1/quillmarsh.1.gz usr/share/man/man1/quillmarsh-cli.1.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "missing /$file"
done
for size in 16 48 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app.png" | grep -q "$size x $size" ||
    fail "the ${size}x${size} icon has another size"
done

desktop-file-validate "$root/usr/share/applications/$app.desktop"
grep -qx 'Exec=quillmarsh %f' "$root/usr/share/applications/$app.desktop" || fail "desktop entry: Exec"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml"
grep -q "<release version=\"${version%%-*}\"" "$root/usr/share/metainfo/$app.metainfo.xml" ||
  fail "the metainfo has no release entry for $version"

# The MIME types build into a database: globs for all three, magic for TES3.
mime=$root/mime-check
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/quillmarsh.xml" "$mime/packages/"
update-mime-database "$mime" 2>/dev/null
for glob in '*.esp' '*.esm' '*.esd'; do
  grep -qF ":$glob" "$mime/globs2" || fail "no MIME glob $glob"
done
grep -q 'TES3' "$mime/magic" || fail "no TES3 magic"

for page in quillmarsh quillmarsh-cli; do
  MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q -- '--version' ||
    fail "man page $page.1 lacks --version"
done

# The packaged programs run; the CLI lists a one-record plugin.
"$root/usr/bin/quillmarsh-cli" --version | grep -qx "quillmarsh-cli ${version%%-*}" || fail "quillmarsh-cli --version"
"$root/usr/bin/quillmarsh" --version | grep -qx "quillmarsh ${version%%-*}" || fail "quillmarsh --version"
printf 'TES3\0\0\0\0\0\0\0\0\0\0\0\0' >"$root/one.esp"
"$root/usr/bin/quillmarsh-cli" list "$root/one.esp" --json | grep -q '"tag":"TES3"' || fail "quillmarsh-cli list"

echo "check-package: $(basename "$deb") is complete"
