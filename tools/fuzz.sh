#!/usr/bin/env bash
# `make fuzz`: runs every fuzz target of a libFuzzer build for a set time.
#
#   tools/fuzz.sh BUILD [SECONDS [JOBS [NAME...]]]
#
# Each target BUILD/fuzz_NAME (or only those named) runs for SECONDS (default 60), at most JOBS at
# a time (default 1), on a working corpus BUILD/fuzz/corpus/NAME that grows
# from the seeds in tests/fuzz/corpus/NAME (the seeds are only read). An
# input that crashes, leaks, runs out of memory or takes longer than 20 s is
# kept in BUILD/fuzz/findings/NAME; the log of a run is BUILD/fuzz/logs/NAME.log.
# Ends with one line per target and fails when a target found anything:
# copy such an input into the seed corpus once the fault is mended.
set -uo pipefail

build=${1:?usage: tools/fuzz.sh BUILD [SECONDS [JOBS [NAME...]]]}
seconds=${2:-60}
jobs=${3:-1}
shift $(($# < 3 ? $# : 3))
seeds="$(cd "$(dirname "$0")/.." && pwd)/tests/fuzz/corpus"
out=$build/fuzz
mkdir -p "$out/corpus" "$out/findings" "$out/logs" "$out/tmp"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in "$build"/fuzz_*; do
    [[ -x $bin ]] && targets+=("${bin##*/fuzz_}")
  done
fi
((${#targets[@]})) || {
  echo "fuzz: no fuzz targets in $build" >&2
  exit 1
}

start="$out/started"
touch "$start"
sleep 1 # findings of this run are newer than the mark

# One target; its home folders go to BUILD/fuzz/tmp, not the system's /tmp.
run_one() {
  local name=$1
  mkdir -p "$out/corpus/$name" "$out/findings/$name"
  TMPDIR="$out/tmp" "$build/fuzz_$name" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/findings/$name/" \
    "$out/corpus/$name" "$seeds/$name" >"$out/logs/$name.log" 2>&1
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  if ((++running >= jobs)); then
    wait -n
    ((running--))
  fi
done
wait

failed=0
for name in "${targets[@]}"; do
  log=$out/logs/$name.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$out/findings/$name" -type f -newer "$start" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if [[ -z $execs ]]; then
    echo "fuzz $name: did not finish (see $log)"
    failed=1
    continue
  fi
  echo "fuzz $name: $execs executions, coverage ${cov:-0}, crashes $found"
  ((found == 0)) || failed=1
done
((failed == 0)) || echo "fuzz: findings in $out/findings (logs in $out/logs)" >&2
exit $failed
