#!/bin/sh
# Runs symdemo once for every heap allocation its main makes, with that
# allocation failing (through the alloc_fault_shim library), and checks how
# each run ends:
#  - an allocation of main's own vectors or of their copies (std::bad_alloc),
#    or of its environment, created before its handler (IloMemoryException):
#    the process ends through that uncaught exception (std::terminate,
#    SIGABRT) with the runtime's message on standard error and nothing on
#    standard output;
#  - any other: exit status 0, nothing on standard error, and on standard
#    output the lines of a normal run up to the failure followed by
#    "Error: not enough memory" (on the same line when the failure cut a line
#    short), or the complete normal output when the runtime absorbed the
#    failure on its own.
# Which allocation is which is read off the call stacks of a run without
# failure (symdemo's line information, through addr2line).
# Afterwards, at least one failure must have hit the search itself.
#   symdemo_alloc_fault_test.sh <symdemo> <shim library> <symdemo_output_check>
set -u
program=$1
shim=$2
check=$3

dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT

# run <n> [variable=value...]: symdemo with main's n-th allocation failing
# (none for 0); sets status, allocations and hit (1 if the failure happened).
run() {
  n=$1
  shift
  : >"$dir/report"
  # Waited for as a background job, so that the shell's own note on a
  # program killed by a signal goes to /dev/null, not into its output.
  {
    env ALLOC_FAIL_AT="$n" ALLOC_REPORT="$dir/report" "$@" LD_PRELOAD="$shim" \
      "$program" >"$dir/out" 2>"$dir/err" </dev/null &
    wait $!
  } 2>/dev/null
  status=$?
  allocations=
  hit=
  read -r _ allocations _ hit <"$dir/report"
  if [ -z "$hit" ]; then
    echo "the shim wrote no report: was it preloaded?"
    exit 1
  fi
}

# How standard output reads, through symdemo_output_check: "complete",
# "solve" (the failure came right after "Trying to solve...") or "cut" (a
# failure elsewhere); or else prints what is wrong and fails.
checkOutput() {
  if ! read=$("$check" --or-error "Error: not enough memory" <"$dir/out"); then
    echo "$read"
    return 1
  fi
  case $read in
    "cut 1") echo solve ;;
    cut*) echo cut ;;
    *) echo "$read" ;;
  esac
}

# The exit status as a user reads it: "0", or "signal ABRT".
described() {
  if [ "$1" -gt 128 ]; then echo "signal $(kill -l "$1")"; else echo "$1"; fi
}

# Prints the call stack of main's allocation <n> in a traced report, the
# frames in symdemo with their functions and lines.
callStack() {
  awk -v n="$1" '$1 == "allocation" { on = $2 == n; next } $1 == "end" { on = 0 } on' \
    "$dir/report" | while IFS= read -r frame; do
    case $frame in
      "$program(+0x"*)
        offset=${frame#"$program(+"}
        offset=${offset%%)*}
        addr2line -f -i -C -p -e "$program" "$(printf '%#x' $((offset - 1)))" 2>/dev/null ||
          echo "$frame"
        ;;
      *) echo "$frame" ;;
    esac
  done | sed 's/^/    /'
}

# The function that made allocation <n> of a traced report: the innermost
# function on its call stack whose code is symdemo's own, past the standard
# library's code (in /usr) inlined into it. Empty without line information.
allocatingFunction() {
  awk -v n="$1" -v p="$program(+" '
    $1 == "allocation" { on = $2 == n; next }
    $1 == "end" { on = 0 }
    on && index($0, p) == 1 { sub(/^[^(]*\(\+/, ""); sub(/\).*/, ""); print }' "$dir/report" |
    while read -r offset; do
      printf '%#x\n' $((offset - 1))
    done | addr2line -f -i -C -e "$program" 2>/dev/null |
    awk 'NR % 2 == 1 { name = $0; next } $0 !~ /^(\/usr\/|\?\?)/ { print name; exit }'
}

failed=0

# A run without failure, tracing every allocation of main.
run 0 ALLOC_TRACE=1000000
if [ "$status" -ne 0 ] || [ -s "$dir/err" ] || [ "$(checkOutput)" != complete ]; then
  echo "without failure: exit status $(described "$status"), expected 0 and the normal output"
  checkOutput
  echo "--- standard error:"
  cat "$dir/err"
  exit 1
fi
normalAllocations=$allocations

# The allocations that may end the run through an uncaught exception, one
# "<n> <exception>" line each.
k=1
while [ "$k" -le "$normalAllocations" ]; do
  maker=$(allocatingFunction "$k")
  case $maker in
    "")
      echo "cannot tell where main's allocation $k is made: no line information" >&2
      exit 1
      ;;
    main) echo "$k std::bad_alloc" ;;
    IloEnv::IloEnv*) echo "$k IloMemoryException" ;;
  esac
  k=$((k + 1))
done >"$dir/uncaught"
if ! [ -s "$dir/uncaught" ]; then
  echo "no allocation of main's own vectors or environment found"
  exit 1
fi
cp "$dir/report" "$dir/traced"

# Prints the exit status and both outputs of the last run.
showRun() {
  echo "  exit status $(described "$status")"
  echo "  --- standard output:"
  checkOutput | sed 's/^/  /'
  sed 's/^/  | /' "$dir/out"
  echo "  --- standard error:"
  sed 's/^/  | /' "$dir/err"
}

solveFailures=0
n=0
while :; do
  n=$((n + 1))
  run "$n"
  if [ "$hit" -eq 0 ]; then
    # Main made fewer than n allocations: nothing failed.
    if [ "$status" -ne 0 ] || [ -s "$dir/err" ] || [ "$(checkOutput)" != complete ]; then
      echo "past main's last allocation ($allocations): expected exit status 0," \
        "the normal output and nothing on standard error"
      showRun
      failed=1
    fi
    break
  fi
  if [ "$n" -gt "$normalAllocations" ]; then
    echo "allocation $n of main failed, but a run without failure makes $normalAllocations"
    failed=1
    break
  fi
  type=$(awk -v n="$n" '$1 == n { print $2 }' "$dir/uncaught")
  if [ -n "$type" ]; then
    message="terminate called after throwing an instance of '$type'"
    if [ "$status" -le 128 ] || [ "$(kill -l "$status")" != ABRT ] || [ -s "$dir/out" ] ||
      [ "$(head -n 1 "$dir/err")" != "$message" ]; then
      echo "allocation $n of main failing: expected an end through an uncaught $type" \
        "(signal ABRT, \"$message\" on standard error, nothing on standard output)"
      bad=1
    else
      bad=0
    fi
  else
    if ! result=$(checkOutput) || [ "$status" -ne 0 ] || [ -s "$dir/err" ]; then
      echo "allocation $n of main failing: expected exit status 0, nothing on standard" \
        "error, and the normal output, complete or up to \"Error: not enough memory\""
      bad=1
    else
      bad=0
      [ "$result" = solve ] && solveFailures=$((solveFailures + 1))
    fi
  fi
  if [ "$bad" -ne 0 ]; then
    failed=1
    showRun
    echo "  --- where the allocation is made:"
    cp "$dir/traced" "$dir/report"
    callStack "$n"
  fi
done

if [ "$solveFailures" -eq 0 ]; then
  echo "no failure hit the search: no run wrote \"Error: not enough memory\" right after" \
    "\"Trying to solve...\""
  failed=1
fi
echo "$normalAllocations allocations in main, $solveFailures failures inside the search"
exit "$failed"
