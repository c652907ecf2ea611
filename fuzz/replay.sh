#!/usr/bin/env bash
# Runs a libFuzzer target once over every file of the given folders (no mutation),
# with a memory cap, so that a crash, leak, hang or runaway allocation fails the test.
# A missing folder is skipped, but fails the test when CI=true.
set -euo pipefail
target=$1; shift
files=()
for dir in "$@"; do
  if [ ! -d "$dir" ]; then
    # The shared corpus beside the clone is optional on a developer's machine;
    # continuous integration always has it.
    ci=${CI:-}
    if [ "${ci,,}" = true ]; then
      echo "$dir is missing, and under CI=true it must be there" >&2; exit 1
    fi
    echo "$dir is missing: not replayed"; continue
  fi
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f -print0 | sort -z)
done
if [ ${#files[@]} -eq 0 ]; then
  echo "no inputs for $target"; exit 0
fi
echo "replaying ${#files[@]} inputs through $(basename "$target")"
exec "$target" -rss_limit_mb=512 -timeout=30 -runs=1 "${files[@]}"
