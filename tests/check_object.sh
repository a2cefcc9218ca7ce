#!/bin/sh
# check_object.sh <object>
# Checks the routine's object as delivered: an ELF relocatable object that
# defines tandrel and nothing else, holds no data, is position independent
# and needs from the kit only the seven modelling functions it calls (nothing
# from the engine). Prints one line for every failure; exits 1 on any.
set -u
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: $0 <object>" >&2
  exit 2
fi
object=$1
for tool in nm readelf c++filt comm sort; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool not found" >&2
    exit 2
  fi
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ ! -r "$object" ]; then
  fail "$object cannot be read"
  exit 1
fi

type=$(readelf -h "$object" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
if [ "$type" != REL ]; then
  fail "$object is not an ELF relocatable object (type: ${type:-not ELF})"
  exit 1  # nothing else can be read from it
fi

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# --- defined global symbols: tandrel alone, of default visibility
expected_definition='tandrel(IloEnv&, IloModel&, IloArray<IloIntVarArray>, int, int, std::vector<int, std::allocator<int> >, std::vector<int, std::allocator<int> >)'
nm -P -g --defined-only "$object" | awk '{ print $1 }' >"$work/defined"
count=$(wc -l <"$work/defined")
if [ "$count" -ne 1 ]; then
  fail "expected exactly one defined global symbol, found $count:"
  c++filt <"$work/defined" | sed 's/^/  /' >&2
fi
while read -r mangled; do
  demangled=$(echo "$mangled" | c++filt)
  if [ "$demangled" = "$expected_definition" ]; then
    visibility=$(readelf -sW "$object" | awk -v name="$mangled" '$8 == name && $7 != "UND" { print $6 }')
    if [ "$visibility" != DEFAULT ]; then
      fail "tandrel has visibility ${visibility:-unknown}, expected DEFAULT"
    fi
    found=1
  fi
done <"$work/defined"
if [ -z "${found:-}" ]; then
  fail "no defined global symbol $expected_definition"
fi

# --- no weak, unique or common symbols
nm -P "$object" | awk '$2 ~ /^[WwVvuC]$/ { print $2, $1 }' >"$work/kinds"
while read -r kind mangled; do
  case $kind in
    W | w | V | v) what=weak ;;
    u) what=unique ;;
    *) what=common ;;
  esac
  fail "$what symbol ($kind): $(echo "$mangled" | c++filt)"
done <"$work/kinds"

# --- no data: .data, .bss and every .rodata section empty or absent
readelf -SW "$object" | sed -n 's/^ *\[ *[0-9]*\] *//p' | awk '{ print $1, $5 }' >"$work/sections"
while read -r name size; do
  case $name in
    .data | .data.* | .bss | .bss.* | .rodata*)
      case $size in
        *[!0]*) fail "section $name is not empty (size 0x$size)" ;;
      esac
      ;;
  esac
done <"$work/sections"

# --- position independent code: no absolute 32-bit relocations in the code
readelf -rW "$object" | awk '
  /^Relocation section/ { section = $3; gsub(/\047/, "", section); next }
  section ~ /^\.rela\.text/ && ($3 == "R_X86_64_32" || $3 == "R_X86_64_32S") {
    print section, $3, $5
  }' >"$work/relocations"
while read -r section relocation symbol; do
  fail "non-PIC relocation $relocation against $symbol in $section"
done <"$work/relocations"

# --- what it needs from the kit: these seven functions, nothing from the engine
cat >"$work/kit_expected" <<'LIST'
IloArrayI::IloArrayI(IloGenAlloc*, long, long)
IloIntVarArray::IloIntVarArray(IloEnv, long, long, long)
IloIntArray::IloIntArray(IloEnv, long)
operator<=(IloNumExprArg, IloNumExprArg)
IloModel::add(IloExtractable) const
IloDistribute::IloDistribute(IloEnv, IloIntVarArray, IloIntArray, IloIntVarArray, char const*)
IloLexicographic(IloEnv, IloArray<IloIntExprArg>, IloArray<IloIntExprArg>, char const*)
LIST
sort -o "$work/kit_expected" "$work/kit_expected"
nm -P -u "$object" | awk '{ print $1 }' | c++filt | sort -u >"$work/undefined"
grep -E 'Ilo|Ilc|Gecode' "$work/undefined" >"$work/kit_used"
comm -13 "$work/kit_expected" "$work/kit_used" >"$work/unexpected"
comm -23 "$work/kit_expected" "$work/kit_used" >"$work/missing"
while read -r symbol; do
  fail "unexpected kit symbol needed: $symbol"
done <"$work/unexpected"
while read -r symbol; do
  fail "kit symbol not needed, although the routine calls it: $symbol"
done <"$work/missing"
nm -P "$object" | awk '{ print $1 }' | c++filt | grep -E 'IloSolver|Ilc|Gecode' >"$work/engine"
while read -r symbol; do
  fail "engine symbol: $symbol"
done <"$work/engine"

if [ "$failures" -ne 0 ]; then
  echo "$object: $failures failure(s)" >&2
  exit 1
fi
echo "$object: ok"
