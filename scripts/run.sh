#!/usr/bin/env bash
# Installs what building and running need, builds the program alone (no tests, no benchmarks)
# and starts fenlow-setup with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" "$root/build" -DFENLOW_WERROR=ON -DFENLOW_TESTS=OFF -DFENLOW_BENCH=OFF
exec "$root/build/fenlow-setup" "$@"
