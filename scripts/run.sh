#!/usr/bin/env bash
# Installs what is missing, builds and starts fenlow-setup with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DFENLOW_WERROR=ON
exec "$root/build/fenlow-setup" "$@"
