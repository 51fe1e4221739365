#!/usr/bin/env bash
# `make sanitize`: runs the whole suite of a build made with
# -fsanitize=address,undefined, the end-to-end tests included.
#
#   tools/sanitize.sh BUILD [JOBS]
#
# Every process of the suite (the program in tmux, the simulator, the test
# programs, the fuzz targets over their corpora) stops at its first report
# and writes it to BUILD/sanitizer-reports, so that a report from a program
# whose exit status no test looks at still counts. Fails when a test fails
# or any report was written; the reports are shown at the end.
set -uo pipefail

build=${1:?usage: tools/sanitize.sh BUILD [JOBS]}
jobs=${2:-1}
reports="$(cd "$build" && pwd)/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"

(cd "$build" && ctest --output-on-failure -j "$jobs")
status=$?

found=$(find "$reports" -type f | wc -l)
if ((found > 0)); then
  for report in "$reports"/*; do
    echo "--- $report"
    cat "$report"
  done
  echo "sanitize: $found report(s) in $reports" >&2
  status=1
fi
((status == 0)) && echo "sanitize: the suite passed without a report"
exit $status
