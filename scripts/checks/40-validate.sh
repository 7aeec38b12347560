#!/usr/bin/env bash
# The validator against the built plug-in, every check at full length. The seed changes from
# run to run and is printed first: 'lirandomere-host validate --seed N' replays a failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
build/lirandomere-host validate build/lirandomere.so
