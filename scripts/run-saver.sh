#!/usr/bin/env bash
# Sets up, builds and starts the Linux saver full screen (/s). Any key, click or
# mouse move ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target queuesaver
exec build/linux/queuesaver /s
