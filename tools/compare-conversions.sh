#!/usr/bin/env bash
# Converts a fixed list of help files with two tarvel binaries and compares what
# they make, conversion by conversion: every table of the .qch (rows sorted; the
# files of FileDataTable as the hash of their decompressed bytes, other blobs
# as their hash) and the log (with the binary's and the run's temporary paths
# masked). Each help goes through both modes (default and -norewrite) and both
# writers (Tarvel's, and -qhelpgenerator where qhelpgenerator is installed).
#
#   tools/compare-conversions.sh OLD_TARVEL NEW_TARVEL [OUTDIR]
#
# The helps: every .chm of $CORPUS/valid and $CORPUS/malformed (CORPUS defaults
# to /work/shared/corpus), the sample and the manual of BUILD (default: build)
# and the test helps the build makes (BUILD/tests/*.chm). OUTDIR (default: a new
# temporary folder) gets old/ and new/ with each conversion's output, log and
# dump. Prints one line per conversion and a summary; exits 1 on any
# difference. JOBS (default 2) conversions run at a time.
set -euo pipefail

if [[ ${1:-} == --one ]]; then
  # One conversion with both binaries: --one OLD NEW OUTDIR HELP MODE WRITER
  old=$2 new=$3 out=$4 help=$5 mode=$6 writer=$7
  id="$(basename "$help" | tr -c 'A-Za-z0-9._\n-' _)-$mode-$writer"
  dump() { # BINARY SIDE
    local dir="$out/$2/$id"
    rm -rf "$dir" && mkdir -p "$dir"
    local args=("$help" -o "$dir/out.qch" -log "$dir/log.txt")
    [[ $mode == norewrite ]] && args+=(-norewrite)
    [[ $writer == generator ]] && args+=(-qhelpgenerator)
    local rc=0
    (cd "$dir" && HOME="$dir" "$1" "${args[@]}" >"$dir/stdout.txt" 2>"$dir/stderr.txt") || rc=$?
    {
      echo "exit $rc"
      [[ -f $dir/log.txt ]] && cat "$dir/log.txt"
      cat "$dir/stdout.txt" "$dir/stderr.txt"
    } | sed -E \
      -e "s#$dir#OUT#g" -e "s#$1#TARVEL#g" \
      -e 's#(/tmp|/var/tmp|/dev/shm|/run/user/[0-9]+)/[^ "]*#TEMP#g' \
      -e 's#tarvel-[A-Za-z0-9]{6}#tarvel-XXXXXX#g' \
      -e 's#[0-9]+(\.[0-9]+)? ?(ms|s|seconds)\b#TIME#g' >"$dir/log.masked"
    if [[ -f $dir/out.qch ]]; then
      python3 - "$dir/out.qch" "$dir/tables" <<'EOF'
import hashlib, os, sqlite3, sys, zlib
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
os.makedirs(sys.argv[2], exist_ok=True)
def cell(table, column, value):
    if isinstance(value, bytes):
        if table == "FileDataTable" and column == "Data" and len(value) >= 4:
            try:
                value = zlib.decompress(value[4:])
            except zlib.error:
                return "undecompressable:" + hashlib.sha256(value).hexdigest()
        return "sha256:" + hashlib.sha256(value).hexdigest()
    return repr(value)
for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"):
    columns = [c[1] for c in db.execute(f'PRAGMA table_info("{table}")')]
    rows = ["\t".join(cell(table, c, v) for c, v in zip(columns, row))
            for row in db.execute(f'SELECT * FROM "{table}"')]
    with open(os.path.join(sys.argv[2], table), "w") as f:
        f.write("\t".join(columns) + "\n" + "".join(r + "\n" for r in sorted(rows)))
EOF
    fi
  }
  dump "$old" old
  dump "$new" new
  what=()
  diff -q "$out/old/$id/log.masked" "$out/new/$id/log.masked" >/dev/null || what+=(log)
  if [[ -d $out/old/$id/tables || -d $out/new/$id/tables ]]; then
    if [[ ! -d $out/old/$id/tables || ! -d $out/new/$id/tables ]]; then
      what+=(qch-present)
    else
      for t in $( (ls "$out/old/$id/tables"; ls "$out/new/$id/tables") | sort -u); do
        cmp -s "$out/old/$id/tables/$t" "$out/new/$id/tables/$t" || what+=("$t")
      done
    fi
  fi
  if ((${#what[@]})); then
    echo "differs $id: ${what[*]}"
  else
    echo "same    $id"
  fi
  exit 0
fi

if (($# < 2)); then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
out=${3:-$(mktemp -d)}
mkdir -p "$out"
out=$(realpath "$out")
build=$(realpath "${BUILD:-build}")
corpus=${CORPUS:-/work/shared/corpus}

helps=()
for h in "$corpus"/valid/* "$corpus"/malformed/* "$build"/examples/*.chm "$build"/docs/*.chm \
  "$build"/docs/*/*.chm "$build"/tests/*.chm; do
  [[ -f $h ]] && case ${h,,} in *.chm) helps+=("$(realpath "$h")") ;; esac
done
writers=(writer)
if command -v qhelpgenerator >/dev/null || [[ -x /usr/lib/qt6/libexec/qhelpgenerator ]]; then
  writers+=(generator)
fi

for h in "${helps[@]}"; do
  for m in default norewrite; do
    for w in "${writers[@]}"; do
      printf '%s\0%s\0%s\0' "$h" "$m" "$w"
    done
  done
done | xargs -0 -n3 -P"${JOBS:-2}" "$0" --one "$old" "$new" "$out" | sort -k2 | tee "$out/results.txt"

same=$(grep -c '^same' "$out/results.txt" || true)
differs=$(grep -c '^differs' "$out/results.txt" || true)
echo "${#helps[@]} helps, $((same + differs)) conversions: $same same, $differs differ (in $out)"
((differs == 0))
