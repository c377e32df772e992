#!/usr/bin/env bash
# The servers' locks are checked by the compiler: with the options the content server's library
# is compiled with, Good.cpp compiles, and each other file here, which breaks one rule of the
# locks, fails with the finding its "// expect:" line names.
#   check.sh COMPILER SOURCE_ROOT OPTION...
set -uo pipefail
compiler=$1
root=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
compile() {
  "$compiler" -std=c++20 -fsyntax-only -I"$root" "$@" 2>&1
}
failed=0
if ! out=$(compile "$@" "$here/Good.cpp"); then
  echo "Good.cpp does not compile:"; echo "$out"; failed=1
fi
for file in "$here"/*.cpp; do
  [[ $(basename "$file") == Good.cpp ]] && continue
  expected=$(sed -n 's|^// expect: ||p' "$file")
  if out=$(compile "$@" "$file"); then
    echo "$(basename "$file") compiles: the compiler did not refuse it"; failed=1
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "$(basename "$file") fails, but not with \"$expected\":"; echo "$out"; failed=1
  else
    echo "$(basename "$file"): $expected"
  fi
done
exit $failed
