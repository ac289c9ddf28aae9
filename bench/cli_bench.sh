#!/usr/bin/env bash
# quillmarsh-cli against plain file tools on the large benchmark plugin, all
# from the page cache, best of 3 runs each:
#   list --summary  vs  cat FILE > /dev/null
#   clean           vs  cp   (clean flushes OUT to the device before renaming
#                             it into place; cp does not, so cp + sync is shown too)
#
#   bench/cli_bench.sh [PLUGIN]
# Without PLUGIN the plugin is generated with quillmarsh-genplugin. The tools
# are found in build/ or build-cli/, or given by QUILLMARSH_CLI and
# QUILLMARSH_GENPLUGIN.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

find_tool() {  # first existing of the given paths
  for candidate in "$@"; do
    if [[ -x "$candidate" ]]; then echo "$candidate"; return; fi
  done
}

cli="${QUILLMARSH_CLI:-$(find_tool "$root/build-cli/cli/quillmarsh-cli" "$root/build/cli/quillmarsh-cli")}"
[[ -n "$cli" ]] || { echo "quillmarsh-cli not built (set QUILLMARSH_CLI)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmarsh-cli-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

plugin="${1:-}"
if [[ -z "$plugin" ]]; then
  gen="${QUILLMARSH_GENPLUGIN:-$(find_tool "$root/build/bench/quillmarsh-genplugin" "$root/build-cli/bench/quillmarsh-genplugin")}"
  [[ -n "$gen" ]] || { echo "quillmarsh-genplugin not built (set QUILLMARSH_GENPLUGIN or give PLUGIN)" >&2; exit 2; }
  plugin="$work/large.esp"
  "$gen" "$plugin"
fi
out="$work/out.esp"

# best_of CMD...: the shortest wall time of 3 runs, in seconds; $out is
# removed before each run.
best_of() {
  local best="" start end took
  for _ in 1 2 3; do
    rm -f "$out"
    start=$EPOCHREALTIME
    "$@" > /dev/null
    end=$EPOCHREALTIME
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [[ -z "$best" ]] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  printf '%.4f' "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cat "$plugin" > /dev/null  # into the page cache
records=$("$cli" list "$plugin" --summary | awk '/^Total/ { print $NF }')
last=$((records - 1))
# Leaves out runs of records at the start, middle and end.
seqs="1-1000,$((records / 2))-$((records / 2 + 9999)),$((last - 999))-$last"

t_cat=$(best_of sh -c 'cat "$1" > /dev/null' _ "$plugin")
t_summary=$(best_of sh -c '"$1" list "$2" --summary > /dev/null' _ "$cli" "$plugin")
t_cp=$(best_of cp "$plugin" "$out")
t_cp_sync=$(best_of sh -c 'cp "$1" "$2" && sync "$2"' _ "$plugin" "$out")
t_clean=$(best_of "$cli" clean "$plugin" --delete "$seqs" -o "$out")
clean_bytes=$(stat -c %s "$out")

printf 'plugin: %s bytes, %s records; clean leaves out %s, writing %s bytes\n' \
  "$(stat -c %s "$plugin")" "$records" "$seqs" "$clean_bytes"
printf '%-38s %8s s\n' "cat FILE > /dev/null" "$t_cat"
printf '%-38s %8s s  %sx cat\n' "quillmarsh-cli list FILE --summary" "$t_summary" "$(ratio "$t_summary" "$t_cat")"
printf '%-38s %8s s\n' "cp FILE OUT" "$t_cp"
printf '%-38s %8s s\n' "cp FILE OUT && sync OUT" "$t_cp_sync"
printf '%-38s %8s s  %sx cp, %sx cp + sync\n' "quillmarsh-cli clean FILE --delete ..." "$t_clean" \
  "$(ratio "$t_clean" "$t_cp")" "$(ratio "$t_clean" "$t_cp_sync")"
