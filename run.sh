#!/usr/bin/env bash
# Installs what running needs, builds the program, its manual (Tarvel.qhc and
# Tarvel.chm beside it) and the sample help file, and runs Tarvel with the given
# arguments. Without arguments it converts the bundled sample help file into
# sample.qch in batch mode and prints the log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$("$here/scripts/setup.sh" --run "$here/build")
if [ $# -gt 0 ]; then
  exec "$build/src/tarvel" "$@"
fi
exec "$build/src/tarvel" "$build/examples/sample.chm" -o "$PWD/sample.qch"
