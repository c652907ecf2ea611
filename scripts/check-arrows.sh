#!/usr/bin/env bash
# Checks that every #include of the program's sources points down the house:
# a layer includes only the layers below it, and inside qthelp a room includes
# only the rooms below it (src/qthelp/README.md draws them). Prints each include
# that points elsewhere and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

# The place of a source file or include path: its layer, and for qthelp its room.
place() {
  case $1 in
    qthelp/*/*) local rest=${1#qthelp/}; echo "qthelp/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo main ;;
  esac
}

# What each place may include besides itself.
allowed() {
  case $1 in
    util) echo "" ;;
    chm) echo "util" ;;
    qthelp/names | qthelp/generator | qthelp/collection) echo "util chm" ;;
    qthelp/pages | qthelp/project) echo "util chm qthelp/names" ;;
    qthelp/output) echo "util chm qthelp/names qthelp/project qthelp/generator" ;;
    qthelp/run) echo "util chm qthelp/names qthelp/pages qthelp/project qthelp/output qthelp/generator qthelp/collection" ;;
    app) echo "util chm qthelp/names qthelp/project qthelp/output qthelp/run qthelp/collection" ;;
    ui) echo "util chm qthelp/names qthelp/run qthelp/collection app" ;;
    main) echo "app ui" ;;
    *) echo "?" ;;
  esac
}

bad=0
while IFS= read -r file; do
  from=$(place "$file")
  ok=" $from $(allowed "$from") "
  while IFS= read -r target; do
    to=$(place "$target")
    case $ok in
      *" $to "*) ;;
      *) echo "$file includes $target: $from may not use $to"; bad=1 ;;
    esac
  done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##' | sort)
exit $bad
