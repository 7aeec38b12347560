#!/usr/bin/env bash
# Builds everything and runs every check: the test suites, then each stage in scripts/checks/.
# Every stage runs even when an earlier one failed; the last line counts them.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
scripts/build.sh || exit 1
passed=0
failed=()
run_stage() { # name, command...
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "== $name passed ($((SECONDS - start)) s)"
  else
    failed+=("$name")
    echo "== $name FAILED ($((SECONDS - start)) s)"
  fi
}
run_stage tests bash -c 'cd build && ctest --output-on-failure -j"$(nproc)"'
for stage in scripts/checks/*.sh; do
  [ -e "$stage" ] || continue
  run_stage "$(basename "$stage" .sh)" bash "$stage"
done
[ ${#failed[@]} -eq 0 ] || echo "failed stages: ${failed[*]}"
echo "stages: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
