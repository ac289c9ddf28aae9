#!/usr/bin/env bash
# quillmarsh-cli beside the plain command that moves the same bytes, both
# measured in the same run, from the page cache, at several plugin sizes:
#
#   list --summary, list --json > /dev/null   against  cat FILE > /dev/null
#   clean --delete SEQS -o OUT                 against  dd if=FILE of=OUT bs=1M conv=fsync
#                                                       (clean flushes OUT to the device too)
#   merge FILE FILE2 -o OUT                    against  cat FILE FILE2 > OUT && sync OUT
#   dirty FILE --master M, clean --dirty       against  list --summary of both files (a scan of both)
#   list --json, dirty (table and --json) with their output to a file and to a pipe (| cat > /dev/null),
#                                              against the same references
#   conflicts SETUP (table, --kind, --plugin, --json) of the generated 300-plugin setup
#                                              against  cat of each of its plugin files once
#   convert FILE OUT.json, convert JSON OUT     against  list --json > /dev/null
#
# Usage: bench/cli_bench.sh [SIZE_MB...]   (default: 10 100 400)
#
# Each pair runs in turns, RUNS times (QUILLMARSH_BENCH_RUNS, default 5; 3
# above 200 MB); the best time of each side is shown, with the ratio and the
# command's peak memory (the largest of its runs). The dirty pair's plugin is
# the master with the last data byte of every third record changed; it runs
# at sizes up to QUILLMARSH_BENCH_DIRTY_MB (default: every size). The
# machine's load average is printed first and last: other work on the same
# cores makes the figures worse, rarely better.
#
# The project's machines have two cores: on a machine with more, every
# command (reference and ours) runs on two of them, the CPUs of
# QUILLMARSH_BENCH_CPUS (a taskset list, default 0,1; "all" runs them
# anywhere).
#
# clean --dirty also runs against a scan of both files followed by a durable
# copy of what it writes (dd conv=fsync of its output): the sync of hundreds
# of megabytes alone takes several times a scan.
#
# The conflicts rows run after the sizes (QUILLMARSH_BENCH_NO_SETUP=1 leaves
# them out); the setup is quillmarsh-gensetup's.
#
# The tools are found in build/ or build-cli/, or given by QUILLMARSH_CLI,
# QUILLMARSH_GENPLUGIN and QUILLMARSH_GENSETUP.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# --help shows the comment above; each size must be a whole number of megabytes.
for arg in "$@"; do
  case "$arg" in
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *[!0-9]*|"") echo "cli_bench.sh: \"$arg\" is not a size in MB (cli_bench.sh --help)" >&2; exit 2 ;;
  esac
done

find_tool() {  # first existing of the given paths
  for candidate in "$@"; do
    if [[ -x "$candidate" ]]; then echo "$candidate"; return; fi
  done
}

cli="${QUILLMARSH_CLI:-$(find_tool "$root/build-cli/cli/quillmarsh-cli" "$root/build/cli/quillmarsh-cli")}"
gen="${QUILLMARSH_GENPLUGIN:-$(find_tool "$root/build/bench/quillmarsh-genplugin" "$root/build-cli/bench/quillmarsh-genplugin")}"
[[ -n "$cli" ]] || { echo "quillmarsh-cli not built (set QUILLMARSH_CLI)" >&2; exit 2; }
[[ -n "$gen" ]] || { echo "quillmarsh-genplugin not built (set QUILLMARSH_GENPLUGIN)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed for the peak memory" >&2; exit 2; }

cpus="${QUILLMARSH_BENCH_CPUS:-0,1}"
pin=()
if [[ "$cpus" != all ]] && command -v taskset > /dev/null && (( $(nproc) > 2 )); then
  pin=(taskset -c "$cpus")
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmarsh-cli-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
out="$work/out.esp"
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10 100 400)

# run_once CMD...: runs CMD with OUT removed first; sets took (seconds) and rss (KB).
run_once() {
  rm -f "$out"
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -o "$work/rss" -f %M "${pin[@]}" "$@" > /dev/null 2> "$work/err" || { cat "$work/err" >&2; return 1; }
  end=$EPOCHREALTIME
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
  rss=$(tail -n 1 "$work/rss")
}

# pair NAME REFNAME RUNS -- REF... -- CMD...: the two in turns; prints one table row.
pair() {
  local name="$1" refname="$2" runs="$3"; shift 4
  local ref=() cmd=()
  while [[ "$1" != "--" ]]; do ref+=("$1"); shift; done
  shift
  cmd=("$@")
  local best_ref="" best_cmd="" peak=0
  for ((i = 0; i < runs; i++)); do
    run_once "${ref[@]}"
    if [[ -z "$best_ref" ]] || awk -v t="$took" -v b="$best_ref" 'BEGIN { exit !(t < b) }'; then best_ref=$took; fi
    run_once "${cmd[@]}"
    if [[ -z "$best_cmd" ]] || awk -v t="$took" -v b="$best_cmd" 'BEGIN { exit !(t < b) }'; then best_cmd=$took; fi
    (( rss > peak )) && peak=$rss
  done
  printf '| %s | %s | %s | %.3f s | %.3f s | %.2fx | %.1f MB |\n' "$size MB" "$name" "$refname" \
    "$best_cmd" "$best_ref" "$(awk -v a="$best_cmd" -v b="$best_ref" 'BEGIN { print a / b }')" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
}

# The master's bytes with the last data byte of every third record after the header changed.
make_dirty_pair() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
o, n = 0, 0
while o + 16 <= len(data):
    size = struct.unpack_from('<I', data, o + 4)[0]
    if n % 3 == 1 and size > 0:
        data[o + 16 + size - 1] ^= 0x01
    o += 16 + size
    n += 1
open(sys.argv[2], 'wb').write(data)
EOF
}

printf 'quillmarsh-cli %s; %s cores, commands run on %s; load average at start: %s\n\n' \
  "$("$cli" --version | head -n 1)" "$(nproc)" "${pin[*]:-all of them}" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo '| plugin | command | against | command | reference | ratio | peak memory |'
echo '|---|---|---|---|---|---|---|'
for size in "${sizes[@]}"; do
  plugin="$work/p$size.esp"
  second="$work/q$size.esp"
  dirty="$work/d$size.esp"
  "$gen" "$plugin" $((size * 3000)) $((size << 20)) > /dev/null
  cp "$plugin" "$second"
  make_dirty_pair "$plugin" "$dirty"
  runs=${QUILLMARSH_BENCH_RUNS:-$((size > 200 ? 3 : 5))}
  cat "$plugin" "$second" "$dirty" > /dev/null  # into the page cache
  records=$("$cli" list "$plugin" --summary | awk '/^Total/ { print $NF }')
  last=$((records - 1))
  # Runs of records at the start, middle and end.
  seqs="1-1000,$((records / 2))-$((records / 2 + 9999)),$((last - 999))-$last"

  pair "list --summary" "cat" "$runs" -- sh -c 'cat "$1" > /dev/null' _ "$plugin" \
    -- "$cli" list "$plugin" --summary
  pair "list --json" "cat" "$runs" -- sh -c 'cat "$1" > /dev/null' _ "$plugin" \
    -- "$cli" list "$plugin" --json
  pair "list --json to a file" "cat" "$runs" -- sh -c 'cat "$1" > /dev/null' _ "$plugin" \
    -- sh -c '"$1" list "$2" --json > "$3"' _ "$cli" "$plugin" "$work/listing"
  pair "list --json to a pipe" "cat" "$runs" -- sh -c 'cat "$1" > /dev/null' _ "$plugin" \
    -- sh -c '"$1" list "$2" --json | cat > /dev/null' _ "$cli" "$plugin"
  rm -f "$work/listing"
  pair "convert to JSON" "list --json" "$runs" -- sh -c '"$1" list "$2" --json > /dev/null' _ "$cli" "$plugin" \
    -- "$cli" convert "$plugin" "$work/p$size.json" --force
  pair "convert JSON to plugin" "list --json" "$runs" -- sh -c '"$1" list "$2" --json > /dev/null' _ "$cli" "$plugin" \
    -- "$cli" convert "$work/p$size.json" "$work/back$size.esp" --force
  rm -f "$work/p$size.json" "$work/back$size.esp"
  pair "clean --delete (3 runs, 12k records)" "dd conv=fsync" "$runs" \
    -- dd if="$plugin" of="$out" bs=1M conv=fsync status=none \
    -- "$cli" clean "$plugin" --delete "$seqs" -o "$out"
  pair "merge (2 x $size MB)" "cat both + sync" "$runs" \
    -- sh -c 'cat "$1" "$2" > "$3" && sync "$3"' _ "$plugin" "$second" "$out" \
    -- "$cli" merge "$plugin" "$second" -o "$out"
  if [[ -n "${QUILLMARSH_BENCH_DIRTY_MB:-}" ]] && (( size > QUILLMARSH_BENCH_DIRTY_MB )); then
    printf '| %s MB | dirty, clean --dirty | scan of both | not run above %s MB (QUILLMARSH_BENCH_DIRTY_MB) | | | |\n' \
      "$size" "$QUILLMARSH_BENCH_DIRTY_MB"
    rm -f "$plugin" "$second" "$dirty"
    continue
  fi
  pair "dirty (1 in 3 changed)" "scan of both" "$runs" \
    -- sh -c '"$1" list "$2" --summary && "$1" list "$3" --summary' _ "$cli" "$plugin" "$dirty" \
    -- "$cli" dirty "$dirty" --master "$plugin"
  for form in "" --json; do
    pair "dirty${form:+ $form} to a file" "scan of both" "$runs" \
      -- sh -c '"$1" list "$2" --summary && "$1" list "$3" --summary' _ "$cli" "$plugin" "$dirty" \
      -- sh -c '"$1" dirty "$2" --master "$3" $4 > "$5"' _ "$cli" "$dirty" "$plugin" "$form" "$work/listing"
    pair "dirty${form:+ $form} to a pipe" "scan of both" "$runs" \
      -- sh -c '"$1" list "$2" --summary && "$1" list "$3" --summary' _ "$cli" "$plugin" "$dirty" \
      -- sh -c '"$1" dirty "$2" --master "$3" $4 | cat > /dev/null' _ "$cli" "$dirty" "$plugin" "$form"
  done
  rm -f "$work/listing"
  pair "clean --dirty" "scan of both" "$runs" \
    -- sh -c '"$1" list "$2" --summary && "$1" list "$3" --summary' _ "$cli" "$plugin" "$dirty" \
    -- "$cli" clean "$dirty" --dirty --master "$plugin" -o "$out"
  cleaned="$work/cleaned$size.esp"
  "$cli" clean "$dirty" --dirty --master "$plugin" -o "$cleaned" > /dev/null
  pair "clean --dirty" "scan of both + dd conv=fsync of OUT" "$runs" \
    -- sh -c '"$1" list "$2" --summary && "$1" list "$3" --summary && dd if="$4" of="$5" bs=1M conv=fsync status=none' \
       _ "$cli" "$plugin" "$dirty" "$cleaned" "$out" \
    -- "$cli" clean "$dirty" --dirty --master "$plugin" -o "$out"
  rm -f "$cleaned"
  rm -f "$plugin" "$second" "$dirty"
done
# conflicts: the generated setup (300 plugins, about 750 MB), against reading each of its plugin
# files once (a file that two folders hold, by a link, once).
if [[ -z "${QUILLMARSH_BENCH_NO_SETUP:-}" ]]; then
  gensetup="${QUILLMARSH_GENSETUP:-$(find_tool "$root/build/bench/quillmarsh-gensetup" "$root/build-cli/bench/quillmarsh-gensetup")}"
  if [[ -n "$gensetup" ]]; then
    "$gensetup" "$work/setup" > /dev/null
    config="$work/setup/openmw.cfg"
    { "$cli" load-order "$config" --json 2> /dev/null || true; } | python3 -c '
import json, os, sys
seen = set()
for line in sys.stdin:
    path = json.loads(line).get("path")
    if path and os.path.realpath(path) not in seen:
        seen.add(os.path.realpath(path))
        sys.stdout.write(path + "\0")' > "$work/plugins0"
    xargs -0 cat < "$work/plugins0" > /dev/null  # into the page cache
    size=$(( $(xargs -0 du -cb < "$work/plugins0" | tail -n 1 | cut -f1) >> 20 ))
    runs=${QUILLMARSH_BENCH_RUNS:-5}
    read_setup=(sh -c 'xargs -0 cat < "$1" > /dev/null' _ "$work/plugins0")
    # conflicts fails (status 1) on the setup's damaged and missing plugins, as it should: such a
    # run is timed all the same.
    for form in "" "--kind conflict" "--plugin Mod_7.esp" "--json"; do
      label="conflicts${form:+ $form}"
      pair "${label/Mod_7.esp/\"Mod 7.esp\"} (setup)" "cat of each plugin" "$runs" -- "${read_setup[@]}" \
        -- bash -c 'case "$3" in --plugin*) set -- "$1" "$2" --plugin "Mod 7.esp" ;; "") set -- "$1" "$2" ;; *) set -- "$1" "$2" $3 ;; esac
                  "$1" conflicts "$2" "${@:3}" 2> /dev/null; [ $? -le 1 ]' _ "$cli" "$config" "$form"
    done
  fi
fi
printf '\nload average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
