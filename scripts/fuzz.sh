#!/usr/bin/env bash
# Runs the libFuzzer entries of the fuzz build for a while each and keeps what they find.
#
#   scripts/fuzz.sh [-t seconds] [-j parallel] [-b build-dir] [-o findings-dir] [entry...]
#
# Each entry (all by default; names as in tests/fuzz/<name>_fuzz.cpp) runs for -t seconds with its
# seed folder as corpus, a working corpus of its own, its dictionary tests/fuzz/<name>.dict and
# extra flags from tests/fuzz/<name>.options when present, under a memory and a time limit.
# Crashes, leaks, timeouts and out-of-memory inputs land in <findings>/<name>/, never in the seed
# folders: a finding worth keeping is copied into tests/fuzz/<name>/ once its fault is fixed, so
# the CTest replay holds it. At the end one line per entry gives the coverage counter reached
# ("cov:") and the number of findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=600
jobs=3
build="$root/build/fuzz"
findings=""
usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
while getopts "t:j:b:o:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    o) findings=$OPTARG ;;
    h) usage 0 ;;
    *) usage 1 >&2 ;;
  esac
done
shift $((OPTIND - 1))
findings=${findings:-$build/findings}
bindir="$build/fuzz"
seeds="$root/tests/fuzz"

if [[ ! -d $bindir ]]; then
  echo "No fuzz entries in $bindir: run cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 1
fi
entries=("$@")
if [[ ${#entries[@]} -eq 0 ]]; then
  for exe in "$bindir"/fuzz_*; do
    [[ -x $exe ]] && entries+=("${exe##*/fuzz_}")
  done
fi
for name in "${entries[@]}"; do
  if [[ ! -x $bindir/fuzz_$name ]]; then
    echo "No fuzz entry $name in $bindir" >&2
    exit 1
  fi
done

# Runs headless and silent, away from the real user's folders; leaks inside system libraries
# are not ours to fix.
home="$findings/.home"
mkdir -p "$home"/{runtime,config,data,cache}
chmod 700 "$home/runtime"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config"
export XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

run_entry() {
  local name=$1
  local out="$findings/$name"
  mkdir -p "$out/corpus"
  local flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=1536 -malloc_limit_mb=1024
               -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
               -artifact_prefix="$out/" -print_final_stats=1)
  [[ -f $seeds/$name.dict ]] && flags+=(-dict="$seeds/$name.dict")
  if [[ -f $seeds/$name.options ]]; then
    local extra
    read -r -a extra < "$seeds/$name.options"
    flags+=("${extra[@]}")
  fi
  local corpora=("$out/corpus")
  [[ -d $seeds/$name ]] && corpora+=("$seeds/$name")
  (cd "$out" && "$bindir/fuzz_$name" "${flags[@]}" "${corpora[@]}") > "$out/log.txt" 2>&1 || true
}

echo "Fuzzing ${#entries[@]} entries, $seconds s each, $jobs at a time; findings in $findings"
running=0
for name in "${entries[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_entry "$name" &
  running=$((running + 1))
done
wait || true

printf '%-20s %8s %8s  %s\n' entry cov: corpus findings
for name in "${entries[@]}"; do
  out="$findings/$name"
  cov=$(grep -o 'cov: [0-9]*' "$out/log.txt" | tail -1 | cut -d' ' -f2 || true)
  corp=$(find "$out/corpus" -type f | wc -l)
  found=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  printf '%-20s %8s %8s  %s\n' "$name" "${cov:-?}" "$corp" "$found"
done
