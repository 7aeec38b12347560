#!/usr/bin/env bash
# Every C and C++ file follows the root .clang-format; the failure lists the files that do not.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/format-check.sh
