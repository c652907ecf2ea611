#!/usr/bin/env bash
# Sets everything up and runs Tarvel with the given arguments. Without arguments it
# converts the bundled sample help file into sample.qch in batch mode and prints
# the log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh" "$here/build" >&2
if [ $# -gt 0 ]; then
  exec "$here/build/src/tarvel" "$@"
fi
exec "$here/build/src/tarvel" "$here/build/examples/sample.chm" -o "$PWD/sample.qch"
