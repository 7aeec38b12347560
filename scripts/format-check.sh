#!/usr/bin/env bash
# Lists the tracked C and C++ files that do not follow .clang-format, and how many lines each
# would change; exits 1 when there is any. With file arguments, checks only those.
# Stage 05-format runs it over the whole tree.
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 2; }
if [ $# -gt 0 ]; then files=("$@"); else mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h'); fi
off=0
for f in "${files[@]}"; do
  changed=$(clang-format --style=file "$f" | diff "$f" - | grep -c '^>')
  if [ "$changed" -gt 0 ]; then
    echo "$f: $changed lines"
    off=$((off + 1))
  fi
done
echo "${off} of ${#files[@]} files do not follow .clang-format"
[ "$off" -eq 0 ]
