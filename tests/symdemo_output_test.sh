#!/bin/sh
# Runs symdemo as a user does and checks what it writes: its first solution
# and the 13-line statistics report on standard output, nothing on standard
# error, exit status 0. The report's figures that vary from run to run are
# checked by their form; the total memory must be the sum of the lines above.
#   symdemo_output_test.sh <symdemo> [arguments for symdemo...]
set -u
program=$1
shift

dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT

"$program" "$@" >"$dir/out" 2>"$dir/err" </dev/null
status=$?

failed=0
if [ "$status" -ne 0 ]; then
  echo "exit status $status, expected 0"
  failed=1
fi
if [ -s "$dir/err" ]; then
  echo "standard error is not empty:"
  cat "$dir/err"
  failed=1
fi
if [ -s "$dir/out" ] && [ "$(tail -c 1 "$dir/out" | od -An -c | tr -d ' ')" != '\n' ]; then
  echo "standard output does not end with a line end"
  failed=1
fi

awk '
BEGIN {
  head[1] = "Trying to solve..."; head[2] = "Solved"
  head[3] = "1 1 1 1 1 "; head[4] = "1 1 1 1 1 "; head[5] = ""
  label[6] = "Number of fails";             value[6] = "0"
  label[7] = "Number of choice points";     value[7] = "10"
  label[8] = "Number of variables";         value[8] = "22"
  label[9] = "Number of constraints"
  label[10] = "Reversible stack (bytes)"
  label[11] = "Solver heap (bytes)"
  label[12] = "Solver global heap (bytes)"
  label[13] = "And stack (bytes)"
  label[14] = "Or stack (bytes)"
  label[15] = "Search Stack (bytes)"
  label[16] = "Constraint queue (bytes)"
  label[17] = "Total memory used (bytes)"
  label[18] = "Running time since creation"
}
{ line[NR] = $0 }
function fail(i, why) {
  printf "line %d \"%s\": %s\n", i, line[i], why
  bad = 1
}
END {
  bad = 0
  if (NR != 18) { printf "%d lines on standard output, expected 18\n", NR; bad = 1 }
  for (i = 1; i <= 5 && i <= NR; i++)
    if (line[i] != head[i]) fail(i, "expected \"" head[i] "\"")
  for (i = 6; i <= 18 && i <= NR; i++) {
    prefix = sprintf("%-30s: ", label[i])
    if (substr(line[i], 1, length(prefix)) != prefix) {
      fail(i, "expected the label \"" prefix "\"")
      continue
    }
    number[i] = substr(line[i], length(prefix) + 1)
    if (i <= 9) ok = number[i] ~ /^-?(0|[1-9][0-9]*)$/
    else if (i <= 17) ok = number[i] ~ /^(0|[1-9][0-9]*)$/
    else  # default general notation, no trailing zeros after the point
      ok = number[i] ~ /^(0|[1-9][0-9]*)(\.[0-9]*[1-9])?$/ ||
           number[i] ~ /^[1-9](\.[0-9]*[1-9])?e[-+][0-9][0-9]+$/
    if (!ok) fail(i, "malformed number")
    else if ((i in value) && number[i] != value[i]) fail(i, "expected the number " value[i])
  }
  if (NR >= 17) {
    sum = 0
    for (i = 10; i <= 16; i++) sum += number[i]
    if (sum != number[17] + 0) fail(17, "not the sum of the 7 lines above, " sum)
  }
  exit bad
}' "$dir/out" || failed=1

if [ "$failed" -ne 0 ]; then
  echo "--- standard output of: $program $*"
  cat "$dir/out"
fi
exit "$failed"
