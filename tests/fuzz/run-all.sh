#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build briefly: run-all.sh <builddir> <seconds>.
# Each target starts from its corpus folder (kept in <builddir>/fuzz-corpus/<name>) and runs for
# the given time; the script fails when any target finds a crash, leak or sanitizer error. A target
# may name extra libFuzzer flags (one or more per line) in <builddir>/fuzz-options/<name>.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <builddir> <seconds>" >&2
  exit 2
fi
build="$1"
secs="$2"
# Every sanitizer finding is fatal, except the reports listed in ubsan.supp.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$(cd "$(dirname "$0")" && pwd)/ubsan.supp"
shopt -s nullglob
targets=("$build"/tests/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-all: no fuzz targets under $build/tests/fuzz (configure with the fuzz preset)" >&2
  exit 1
fi
failed=0
passed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  extra=()
  if [ -f "$build/fuzz-options/$name" ]; then
    read -r -a extra < <(tr '\n' ' ' <"$build/fuzz-options/$name")
  fi
  echo "run-all: $name for ${secs}s"
  if "$t" -max_total_time="$secs" -rss_limit_mb=3072 -timeout=20 -print_final_stats=1 "${extra[@]}" \
       -artifact_prefix="$artifacts" "$corpus" >"$build/fuzz-artifacts/$name.log" 2>&1; then
    passed=$((passed + 1))
    grep -E "stat::number_of_executed_units" "$build/fuzz-artifacts/$name.log" | sed "s/^/run-all: $name /"
  else
    failed=$((failed + 1))
    echo "run-all: $name FAILED; last lines of its log:"
    tail -n 40 "$build/fuzz-artifacts/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
