#!/usr/bin/env bash
# Counts the test cases of a run from the suites' XML results (one file per CTest test of a GoogleTest suite).
# Usage: count-cases.sh <results folder>
set -euo pipefail
dir=${1:?results folder}
shopt -s nullglob
files=("$dir"/*.xml)
if [ ${#files[@]} -eq 0 ]; then
  echo "test cases: no results in $dir"
  exit 0
fi
# The first <testsuites ...> element of each file carries the totals of its process.
awk -v suites="${#files[@]}" '
  /<testsuites / && !done[FILENAME]++ {
    for (i = 1; i <= NF; i++) {
      if (split($i, kv, "=") == 2) { gsub(/"/, "", kv[2]); t[kv[1]] += kv[2] }
    }
  }
  /<testcase / && /result="skipped"/ { skipped++ }
  END {
    printf "test cases: %d run, %d failed, %d skipped, %d disabled (%d suites)\n",
      t["tests"] - t["disabled"], t["failures"] + t["errors"], skipped, t["disabled"], suites
  }
' "${files[@]}"
