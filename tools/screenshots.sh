#!/usr/bin/env bash
# Opens the real window on a virtual X display (Xvfb) and saves a picture of each
# tab: tab-1.png (convert), tab-2.png (collection), tab-3.png (program options).
# Usage: tools/screenshots.sh [output-folder]   (default: build/screenshots)
# The window reads and writes a settings file of its own here, never the user's.
# The AppStream metadata (src/ui/resources/*.metainfo.xml.in) shows these three
# pictures from the web site's screenshots/ folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build/screenshots}")

if ! command -v Xvfb >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends xvfb
fi
[ -x "$here/build/src/tarvel" ] || "$here/scripts/setup.sh" "$here/build"

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

mkdir -p "$out" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$display" XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work/runtime" TARVEL_SCREENSHOTS="$out" timeout 60 "$here/build/src/tarvel"
ls "$out"/tab-*.png
