#!/usr/bin/env bash
# Runs the Linux and the Windows quillmarsh-cli (under Wine) on every sample
# plugin and fails unless both print the same bytes and messages, end with the
# same status and write the same files.
# Usage: scripts/compare-windows-cli.sh LINUX_CLI WINDOWS_CLI_EXE [CORPUS_DIR]
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
corpus=${3:-$(dirname "$0")/../../shared/tes3-corpus}
if [[ ! -d $corpus ]]; then
  echo "compare-windows-cli: no sample plugins at $corpus; skipped"
  exit 0
fi
corpus=$(realpath "$corpus")
source "$(dirname "$0")/wine-env.sh"
start_wine
work=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows"

# Runs one command with both programs from inside the corpus folder, so the
# file names they print are the same relative names. "@OUT@" in an argument
# stands for each side's own output folder.
compared=0
both() {
  local name=$1
  shift
  local ls=0 ws=0
  (cd "$corpus" && "$linux" "${@//@OUT@/$work/linux}" >"$work/linux.out" 2>"$work/linux.err") || ls=$?
  # Under Wine a program now and then ends at its start with status 1 and no
  # output at all, about once in a few thousand starts, in builds old and
  # new alike; the tool itself never fails without a message. Such a run is
  # tried again, twice at most: a real fault fails every time, or says
  # something. Each run has a time limit, so that a hang fails the step.
  local tries=0
  for (( ; ; )); do
    ws=0
    (cd "$corpus" && timeout --kill-after=10 120 "$wine" "$windows" "${@//@OUT@/$work/windows}" \
      >"$work/windows.out" 2>"$work/windows.err") || ws=$?
    if ((ws == 0 || tries == 2)) || [[ -s $work/windows.out || -s $work/windows.err ]]; then
      break
    fi
    tries=$((tries + 1))
    echo "compare-windows-cli: $name: quillmarsh-cli $*: the Windows run ended with status $ws and no output; tried again" >&2
  done
  # Messages name OUT by its full path, which differs by the folder only.
  sed -i "s|$work/linux|@OUT@|g" "$work/linux.err"
  sed -i "s|$work/windows|@OUT@|g" "$work/windows.err"
  if [[ $ls != "$ws" ]] || ! cmp -s "$work/linux.out" "$work/windows.out" ||
    ! cmp -s "$work/linux.err" "$work/windows.err"; then
    echo "compare-windows-cli: $name: quillmarsh-cli $*: Linux status $ls, Windows status $ws" >&2
    diff <(head -c 2000 "$work/linux.out") <(head -c 2000 "$work/windows.out") >&2 || true
    diff "$work/linux.err" "$work/windows.err" >&2 || true
    exit 1
  fi
  compared=$((compared + 1))
}

# The sample plugins, and the foreign ones that every command must refuse alike.
plugins=()
for path in "$corpus"/* "$corpus"/not-tes3/*; do
  [[ -f $path && $path != *.md ]] && plugins+=("${path#"$corpus"/}")
done

for plugin in "${plugins[@]}"; do
  flat=${plugin//\//-}  # a name without folders, for the output files
  both "$plugin" list "$plugin"
  both "$plugin" list "$plugin" --json
  both "$plugin" list "$plugin" --summary
  both "$plugin" header "$plugin" --json
  both "$plugin" subrecords "$plugin" 0
  both "$plugin" subrecords "$plugin" 1 --json
  both "$plugin" show "$plugin" 0 1
  both "$plugin" show "$plugin" 1-3 --json
  both "$plugin" diff "$plugin" "${plugins[0]}"
  both "$plugin" diff "$plugin" "${plugins[0]}" --json
  both "$plugin" clean "$plugin" --delete 1 -o "@OUT@/clean-$flat"
  both "$plugin" extract "$plugin" 1-3 -o "@OUT@/extract-$flat.esd"
  both "$plugin" merge "$plugin" "${plugins[0]}" -o "@OUT@/merge-$flat"
  both "$plugin" insert "$plugin" "${plugins[0]}" -o "@OUT@/insert-$flat"
  both "$plugin" header "$plugin" --author "Ann" -o "@OUT@/header-$flat"
  both "$plugin" header "$plugin" --sync -o "@OUT@/sync-$flat"
  both "$plugin" dirty "$plugin"
  both "$plugin" dirty "$plugin" --json
  both "$plugin" convert "$plugin" - --compact
  both "$plugin" convert "$plugin" "@OUT@/convert-$flat.json"
  [[ -f $work/linux/convert-$flat.json ]] && both "$plugin" convert "@OUT@/convert-$flat.json" "@OUT@/back-$flat"

  # OUT naming the input: each side changes its own copy in place, step by step.
  cp "$corpus/$plugin" "$work/linux/inplace-$flat"
  cp "$corpus/$plugin" "$work/windows/inplace-$flat"
  both "$plugin" clean "@OUT@/inplace-$flat" --delete 2 -o "@OUT@/inplace-$flat" --force
  both "$plugin" header "@OUT@/inplace-$flat" --description "Changed in place" -o "@OUT@/inplace-$flat" --force
  both "$plugin" merge "@OUT@/inplace-$flat" "${plugins[0]}" -o "@OUT@/inplace-$flat" --force
done

# Every file either side wrote is there on the other side with the same bytes.
diff -r "$work/linux" "$work/windows" >/dev/null || {
  echo "compare-windows-cli: the written files differ:" >&2
  diff -rq "$work/linux" "$work/windows" >&2
  exit 1
}
echo "compare-windows-cli: $compared commands on ${#plugins[@]} sample plugins gave the same output, messages, status and files"
