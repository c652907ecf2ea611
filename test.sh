#!/usr/bin/env bash
# Sets everything up and runs every test: the unit and end-to-end tests, then the
# fuzz targets replaying their corpora under AddressSanitizer and UBSan.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
build=$(scripts/setup.sh --test build)
# The code's layout is .clang-format's; a file that differs fails here, in seconds.
scripts/check-format.sh
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

fuzz=$(scripts/setup.sh --fuzz build-fuzz)
ctest --test-dir "$fuzz" --output-on-failure -j"$(nproc)"
