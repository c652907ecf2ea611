#!/usr/bin/env bash
# Sets everything up and runs every test: the unit and end-to-end tests, then the
# fuzz targets replaying their corpora under AddressSanitizer and UBSan, then the
# unit tests of the layers below the program under those two, then the tests of
# the threaded parts under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
build=$(scripts/setup.sh --test build)
# The code's layout is .clang-format's; a file that differs fails here, in seconds.
scripts/check-format.sh
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

fuzz=$(scripts/setup.sh --fuzz build-fuzz)
ctest --test-dir "$fuzz" --output-on-failure -j"$(nproc)" -L '^replay$' --no-tests=error
# The unit tests of util, chm and qthelp, built in the same tree: a memory fault,
# a leak or undefined behaviour fails the test.
ctest --test-dir "$fuzz" --output-on-failure -j"$(nproc)" -LE '^replay$' --no-tests=error

# The threaded parts under ThreadSanitizer: a race fails the test. Each program
# the build lists as threaded must yield tests, or a misspelt name or a filter
# that matches nothing would quietly test nothing.
tsan=$(scripts/setup.sh --tsan build-tsan)
for program in $(tr ';' ' ' <"$tsan/threaded-tests.txt"); do
  count=$(ctest --test-dir "$tsan" -N -L "^threaded:$program\$" | sed -n 's/^Total Tests: //p')
  if [ "${count:-0}" -eq 0 ]; then
    echo "The threaded test program $program yields no test under ThreadSanitizer" >&2
    exit 1
  fi
done
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan" --output-on-failure -j"$(nproc)" -L '^threaded:' --no-tests=error
