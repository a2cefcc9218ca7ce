#!/bin/sh
# Runs symdemo as a user does and checks what only a real process shows:
# exit status 0, nothing on standard error, standard output ended by a line
# end, whatever the arguments; and its output read by symdemo_output_check,
# which must find a normal run's complete output.
#   symdemo_output_test.sh <symdemo> <symdemo_output_check> [arguments for symdemo...]
set -u
program=$1
check=$2
shift 2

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
if [ "$(tail -c 1 "$dir/out" | od -An -c | tr -d ' ')" != '\n' ]; then
  echo "standard output does not end with a line end"
  failed=1
fi
if ! "$check" <"$dir/out" >"$dir/read" || [ "$(cat "$dir/read")" != complete ]; then
  cat "$dir/read"
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "--- standard output of: $program $*"
  cat "$dir/out"
fi
exit "$failed"
