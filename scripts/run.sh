#!/usr/bin/env bash
# Builds and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/zyn719 "$@"
