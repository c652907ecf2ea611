#!/usr/bin/env bash
# Opens the real window on a virtual X display (Xvfb, with the openbox window
# manager) and saves pictures of it:
#   tab-1.png (convert), tab-2.png (collection), tab-3.png (program options), each
#     tab as the window shows it at start;
#   shot-converted.png  the end of a conversion of a 20,000-page help file
#     (bench/make_large_chm.sh --reference builds it once, about a minute);
#   shot-stopped.png    a conversion of it stopped with Escape and Yes;
#   shot-collection-error.png  Create with a help file that does not exist.
# The last three are driven as a user drives the window: with the keyboard
# (xdotool). Usage:
#   tools/screenshots.sh [options] [output-folder]   (default: build/screenshots)
#   tools/screenshots.sh --manual          (the manual's pictures, into docs/manual)
# Options (before the folder):
#   --scale N     Qt's scale factor N (QT_SCALE_FACTOR), on a 1600 by 1000 screen
#                 when N is more than 1 (a laptop at 200 %)
#   --dark        a dark palette, as a dark desktop gives one
#   --tabs-only   only the three tab pictures
# The window reads and writes settings files of its own here, never the user's.
# The AppStream metadata (src/ui/resources/*.metainfo.xml.in) shows the three tab
# pictures from the web site's screenshots/ folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
manual=0
scale=1
dark=0
tabsonly=0
while [ $# -gt 0 ]; do
  case $1 in
    --manual) manual=1; shift ;;
    --scale) scale=$2; shift 2 ;;
    --dark) dark=1; shift ;;
    --tabs-only) tabsonly=1; shift ;;
    *) break ;;
  esac
done
screen=1280x800
if [ "$scale" != 1 ]; then
  screen=1600x1000
  export QT_SCALE_FACTOR=$scale
fi
[ "$dark" = 1 ] && export TARVEL_SCREENSHOTS_PALETTE=dark
out=$(realpath -m "${1:-$here/build/screenshots}")
[ "$manual" = 1 ] && out=$here/docs/manual

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v openbox >/dev/null || need+=(openbox)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwininfo >/dev/null || need+=(x11-utils)
command -v import >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
[ -x "$here/build/src/tarvel" ] || "$here/scripts/setup.sh" "$here/build"
tarvel=$here/build/src/tarvel

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The help of 20,000 pages, from the benchmarks' cache (built there once), for
# all but the tab pictures.
large=
[ "$tabsonly" = 1 ] || large=$("$here/bench/make_large_chm.sh" --reference)

mkdir -p "$out" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data

# The tabs: the window shows each in turn and saves what the display shows.
if [ "$manual" = 0 ]; then
  XDG_CONFIG_HOME="$work/config-tabs" TARVEL_SCREENSHOTS="$out" timeout 60 "$tarvel"
fi
[ "$tabsonly" = 1 ] && exit 0

# Starts the window on the settings in $1 (a Tarvel.conf), waits until it is
# shown and active; sets $window and $app.
start_window() {
  mkdir -p "$work/$1/BRELLIN"
  cp "$work/$1.conf" "$work/$1/BRELLIN/Tarvel.conf"
  XDG_CONFIG_HOME="$work/$1" "$tarvel" &
  app=$!
  pids+=("$app")
  window=$(xdotool search --sync --onlyvisible --name '^Quennet Tarvel$' | head -1)
  xdotool windowactivate --sync "$window"
  sleep 1
}

# Saves what the display shows of the window with the frame the window manager
# draws around it, and of a message box over it, as $1.
grab() {
  local frame geometry
  # The frame is the window's ancestor just below the root window.
  frame=$window
  while :; do
    parent=$(xwininfo -children -id "$frame" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -z "$parent" ] && break
    xwininfo -id "$parent" | grep -q '(the root window)' && break
    frame=$parent
  done
  geometry=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {printf "%dx%d+%d+%d", w, h, x, y}')
  import -window root -crop "$geometry" +repage "$out/$1"
  echo "$out/$1"
}

finish_window() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

# A long conversion to its end, started with Enter in the namespace field.
mkdir -p "$work/out"
cat > "$work/convert.conf" <<CONF
[General]
LastHelpFile=$large
LastOutputFile=$work/out/reference.qch
CONF
start_window convert
xdotool key --window "$window" alt+n Return
for _ in $(seq 600); do [ -s "$work/out/reference.qch" ] && break; sleep 1; done
sleep 2
grab shot-converted.png
finish_window

# The same conversion stopped on its way: Escape, and Yes to the question.
cp "$work/convert.conf" "$work/stop.conf"
rm -f "$work/out/reference.qch"
start_window stop
xdotool key --window "$window" alt+n Return
sleep 4
xdotool key Escape
sleep 1
xdotool key alt+y
sleep 3
grab shot-stopped.png
finish_window

# Create with a help file that is not there: the message names the cause.
mkdir -p "$work/coll"
cat > "$work/collection.conf" <<CONF
[General]
CollectionFile=$work/coll/manual.qhc
CollectionFileList="manual.qch;"
CONF
start_window collection
xdotool key --window "$window" alt+l
sleep 0.5
xdotool key --window "$window" alt+r
sleep 3
grab shot-collection-error.png
finish_window
