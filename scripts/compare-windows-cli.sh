#!/usr/bin/env bash
# Runs the Linux and the Windows quillmarsh-cli (under Wine) on every sample
# plugin and fails unless both print the same bytes, end with the same status
# and write the same files.
# Usage: scripts/compare-windows-cli.sh LINUX_CLI WINDOWS_CLI_EXE [CORPUS_DIR]
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
corpus=${3:-$(dirname "$0")/../../shared/tes3-corpus}
wine=/usr/lib/wine/wine64
if [[ ! -d $corpus ]]; then
  echo "compare-windows-cli: no sample plugins at $corpus; skipped"
  exit 0
fi
corpus=$(realpath "$corpus")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows"

# Runs one command with both programs from inside the corpus folder, so the
# file names they print are the same relative names.
compared=0
both() {
  local name=$1
  shift
  local ls=0 ws=0
  (cd "$corpus" && "$linux" "${@//@OUT@/$work/linux}" >"$work/linux.out" 2>"$work/linux.err") || ls=$?
  (cd "$corpus" && "$wine" "$windows" "${@//@OUT@/$work/windows}" >"$work/windows.out" 2>"$work/windows.err") || ws=$?
  if [[ $ls != "$ws" ]] || ! cmp -s "$work/linux.out" "$work/windows.out"; then
    echo "compare-windows-cli: $name: quillmarsh-cli $*: Linux status $ls, Windows status $ws" >&2
    diff <(head -c 2000 "$work/linux.out") <(head -c 2000 "$work/windows.out") >&2 || true
    cat "$work/linux.err" "$work/windows.err" >&2
    exit 1
  fi
  compared=$((compared + 1))
}

plugins=()
for path in "$corpus"/*; do
  [[ -f $path && $path != *.md ]] && plugins+=("$(basename "$path")")
done

for plugin in "${plugins[@]}"; do
  both "$plugin" list "$plugin"
  both "$plugin" list "$plugin" --json
  both "$plugin" list "$plugin" --summary
  both "$plugin" header "$plugin" --json
  both "$plugin" subrecords "$plugin" 0
  both "$plugin" clean "$plugin" --delete 1 -o "@OUT@/clean-$plugin"
  both "$plugin" extract "$plugin" 1-3 -o "@OUT@/extract-$plugin.esd"
  both "$plugin" merge "$plugin" "${plugins[0]}" -o "@OUT@/merge-$plugin"
done

# Every file either side wrote is there on the other side with the same bytes.
diff -r "$work/linux" "$work/windows" >/dev/null || {
  echo "compare-windows-cli: the written files differ:" >&2
  diff -rq "$work/linux" "$work/windows" >&2
  exit 1
}
echo "compare-windows-cli: $compared commands on ${#plugins[@]} sample plugins gave the same output, status and files"
