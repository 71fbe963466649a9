#!/usr/bin/env bash
# Builds the suite, registers its ledger servers for this user and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/register-servers.sh
exec build/bin/zyn719 "$@"
