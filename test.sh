#!/usr/bin/env bash
# Sets everything up and runs every test: the unit and end-to-end tests, then the
# fuzz targets replaying their corpora under AddressSanitizer and UBSan, then the
# tests of the threaded parts under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
build=$(scripts/setup.sh --test build)
# The code's layout is .clang-format's; a file that differs fails here, in seconds.
scripts/check-format.sh
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

fuzz=$(scripts/setup.sh --fuzz build-fuzz)
ctest --test-dir "$fuzz" --output-on-failure -j"$(nproc)"

# The threaded parts under ThreadSanitizer: a race fails the test.
tsan=$(scripts/setup.sh --tsan build-tsan)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan" --output-on-failure -j"$(nproc)" \
  -R '^(CompressedSection|ContainerBomb|TerminationSignals|ConversionRun|WriterDifferential\.TheSameBytes)'
