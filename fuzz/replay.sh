#!/usr/bin/env bash
# Runs a libFuzzer target once over every file of the given folders (no mutation),
# with a memory cap, so that a crash, leak, hang or runaway allocation fails the test.
set -euo pipefail
target=$1; shift
files=()
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f -print0 | sort -z)
done
if [ ${#files[@]} -eq 0 ]; then
  echo "no inputs for $target"; exit 0
fi
echo "replaying ${#files[@]} inputs through $(basename "$target")"
exec "$target" -rss_limit_mb=512 -timeout=30 -runs=1 "${files[@]}"
