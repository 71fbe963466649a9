#!/usr/bin/env bash
# Runs one of the Firebird engine's own tools on a company database through the suite's embedded
# engine, sharing the locks of the suite's programs and with their recovery of a killed program's
# locks (build/bin/zynfbtool), e.g.
#   scripts/fbtool.sh gfix -v -full -user SYSDBA -password x ~/.local/share/"ZYN Tolvan"/ZYN719/Default.fdb
set -euo pipefail
tool="$(dirname "$0")/../build/bin/zynfbtool"
if [[ ! -x "$tool" ]]; then
  echo "fbtool.sh: $tool is not built yet: run scripts/build.sh first" >&2
  exit 1
fi
exec "$tool" "$@"
