#!/usr/bin/env bash
# Installs what building and testing need, builds everything with warnings as errors and runs
# every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh" "$root/build" -DFENLOW_WERROR=ON -DFENLOW_TESTS=ON -DFENLOW_BENCH=ON
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 120
