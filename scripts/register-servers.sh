#!/usr/bin/env bash
# Registers the two ledger servers (libzyntbaccounts.so, libzyntbpalladium.so) for the user who runs
# it, in the class registry of that user's settings folder, so that the desktop program can create
# them. scripts/run.sh runs it after each build; the folder of the built programs may be given
# (default build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/bin}"
"$bin/zynregsvr" "$bin/libzyntbaccounts.so" "$bin/libzyntbpalladium.so"
