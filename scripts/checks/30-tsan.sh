#!/usr/bin/env bash
# Builds the effect's concurrency test, the editor's suite (parameter values arriving from
# another thread while the editor paints) and the LV2 plug-in's restores and saves against a
# running instance under the thread sanitizer in their own tree and runs them: any race report
# or crash fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/checks/lib/tsan-tree.sh
cmake --build "$tree" --target effect_stress_tests editor_tests lv2_tests
export TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1"
for suite in effect_stress_tests editor_tests; do
  "${norandom[@]}" "$tree/$suite"
done
"${norandom[@]}" "$tree/lv2_tests" \
  --gtest_filter='Lv2Restore.PresetsRestoredOnAnotherThreadWhileRunning:Lv2Realtime.SavingWhileRunningGivesWholeRecords'

