#!/usr/bin/env bash
# Shows pages of a help file as Qt Assistant shows them after the conversion, in
# both modes, beside the extracted original in headless Chromium at the same
# size, and measures how far each differs from the original.
#
#   tools/render-compare.sh [-o FOLDER] [-n COUNT] HELP.chm [PAGE...]
#
# PAGE is a page's path inside the help ("html/intro.htm"); without one, COUNT
# pages (default 8) spread over the help's file list. For each page FOLDER
# (default build/render-compare/NAME) gets NN-chromium.png, NN-default.png,
# NN-norewrite.png, NN-side.png (the three side by side) and a line in
# figures.txt: the pixels of each Assistant picture that differ from Chromium's
# (ImageMagick's "compare -metric AE" with a fuzz of 10%) and their share.
#
# Assistant runs on a virtual display (Xvfb) with settings, caches and its copy
# of the collection in a temporary folder, never the user's. Missing tools
# (Xvfb, Chromium, ImageMagick, xdotool) are installed with apt-get.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: tools/render-compare.sh [-o FOLDER] [-n COUNT] HELP.chm [PAGE...]" >&2
  exit 2
}
out=""
count=8
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    -n) [ $# -ge 2 ] || usage; count=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
help=$(realpath "$1")
shift
[ -f "$help" ] || { echo "render-compare: $help not found" >&2; exit 1; }
[[ $count =~ ^[0-9]+$ ]] && [ "$count" -gt 0 ] || usage
name=$(basename "$help" .chm)
out=$(realpath -m "${out:-$here/build/render-compare/$name}")

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v chromium >/dev/null || missing+=(chromium)
command -v compare >/dev/null || missing+=(imagemagick)
command -v xdotool >/dev/null || missing+=(xdotool)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" fonts-dejavu-core
fi
assistant=/usr/lib/qt6/bin/assistant
generator=/usr/lib/qt6/libexec/qhelpgenerator
[ -x "$assistant" ] || { echo "render-compare: $assistant not found (package assistant-qt6)" >&2; exit 1; }
[ -x "$here/build/src/tarvel" ] && [ -x "$here/build/src/app/chminfo" ] || "$here/scripts/setup.sh" --test "$here/build"
tarvel=$here/build/src/tarvel
chminfo=$here/build/src/app/chminfo

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out" "$work/home" "$work/runtime" "$work/chromium"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_CACHE_HOME=$work/home/cache XDG_RUNTIME_DIR=$work/runtime

# The pages: the ones asked for, or COUNT spread over the help's pages.
"$chminfo" "$help" --extract "$work/original" >/dev/null
mapfile -t all < <("$chminfo" "$help" --files | cut -f1 | tr '\\' / | sed 's#^/##' | grep -iE '\.html?$' || true)
pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
  total=${#all[@]}
  [ "$total" -gt 0 ] || { echo "render-compare: the help has no pages" >&2; exit 1; }
  n=$((count < total ? count : total))
  for i in $(seq 0 $((n - 1))); do pages+=("${all[$((i * total / n))]}"); done
fi

# Both modes, each in a namespace of its own, and a page that marks Assistant's
# view of a page (a magenta body) so that its pictures can be cut to the view.
"$tarvel" "$help" -o "$work/default.qch" -namespace org.tarvel.compare.default -virtualfolder doc \
  -log "$work/default.log" || { cat "$work/default.log" >&2; exit 1; }
"$tarvel" "$help" -o "$work/norewrite.qch" -namespace org.tarvel.compare.norewrite -virtualfolder doc \
  -norewrite -log "$work/norewrite.log" || { cat "$work/norewrite.log" >&2; exit 1; }
mkdir -p "$work/mark"
echo '<html><body><table width="100%" height="3000" bgcolor="#ff00ff"><tr><td></td></tr></table></body></html>' \
  >"$work/mark/mark.html"
cat >"$work/mark/mark.qhp" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<QtHelpProject version="1.0">
  <namespace>org.tarvel.compare.mark</namespace>
  <virtualFolder>doc</virtualFolder>
  <filterSection><toc><section title="Mark" ref="mark.html"/></toc><files><file>mark.html</file></files></filterSection>
</QtHelpProject>
EOF
"$generator" "$work/mark/mark.qhp" -o "$work/mark.qch" >/dev/null
"$tarvel" --collection "$work/compare.qhc" "$work/default.qch" "$work/norewrite.qch" "$work/mark.qch" \
  --title "Render compare" --no-address-bar --no-filter-functionality >/dev/null

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# Starts Assistant on url, in a window of a fixed size, and saves the picture of
# the whole screen once the page has settled.
show() {
  "$assistant" -collectionFile "$work/compare.qhc" -showUrl "$1" -hide contents -hide index -hide bookmarks \
    -hide search -quiet >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "Render compare" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "render-compare: Assistant's window did not appear" >&2; exit 1; }
  xdotool windowmove "$window" 0 0 windowsize "$window" 1100 850
  sleep 2
  import -window root "$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Assistant's view of a page: the white area around a page that is one magenta
# table (the viewer paints no body background), filled from beside the table.
show "qthelp://org.tarvel.compare.mark/doc/mark.html" "$work/mark.png"
table=$(convert "$work/mark.png" -fill black +opaque "#ff00ff" -trim -format '%X %Y' info: 2>/dev/null || true)
read -r x y <<<"${table:-+0 +0}"
x=${x#+}
y=${y#+}
view=""
if [ "$x" -gt 0 ] && [ "$y" -gt 0 ]; then
  view=$(convert "$work/mark.png" -fill "#ff00ff" -draw "color $((x - 1)),$((y - 1)) floodfill" \
    -fill black +opaque "#ff00ff" -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
fi
read -r width height left top <<<"${view:-0 0 +0 +0}"
left=${left#+}
top=${top#+}
if [ "$width" -lt 100 ] || [ "$height" -lt 100 ]; then
  cp "$work/mark.png" "$out/assistant-screen.png"
  echo "render-compare: cannot find Assistant's view of a page (its screen: $out/assistant-screen.png)" >&2
  exit 1
fi
crop="${width}x${height}+${left}+${top}"
echo "Assistant's view of a page: ${width}x${height} pixels"

lower() { tr 'A-Z' 'a-z' <<<"$1"; }
share() { awk -v d="$1" -v t="$((width * height))" 'BEGIN { printf "%.1f%%", 100 * d / t }'; }
difference() {
  compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 + 0 }' || true
}

figures=$out/figures.txt
printf '%s: pixels of %dx%d that differ from Chromium (fuzz 10%%)\n' "$name" "$width" "$height" >"$figures"
number=0
for page in "${pages[@]}"; do
  number=$((number + 1))
  tag=$(printf '%02d' "$number")
  # Pages lower-cased by the default mode are found by their lower-case name.
  show "qthelp://org.tarvel.compare.default/doc/$(lower "$page")" "$work/shot.png"
  convert "$work/shot.png" -crop "$crop" +repage "$out/$tag-default.png"
  show "qthelp://org.tarvel.compare.norewrite/doc/$page" "$work/shot.png"
  convert "$work/shot.png" -crop "$crop" +repage "$out/$tag-norewrite.png"
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/chromium" --hide-scrollbars \
    --force-device-scale-factor=1 --window-size="$width,$height" --screenshot="$out/$tag-chromium.png" \
    "file://$work/original/$page" >/dev/null 2>&1 || true
  if [ ! -s "$out/$tag-chromium.png" ]; then
    echo "render-compare: Chromium made no picture of $page" >&2
    convert -size "${width}x${height}" xc:gray "$out/$tag-chromium.png"
  fi
  convert "$out/$tag-chromium.png" -background white -extent "${width}x${height}" "$out/$tag-chromium.png"
  default=$(difference "$out/$tag-chromium.png" "$out/$tag-default.png")
  norewrite=$(difference "$out/$tag-chromium.png" "$out/$tag-norewrite.png")
  montage -font DejaVu-Sans -pointsize 14 \
    -label "Chromium: $page" "$out/$tag-chromium.png" \
    -label "Assistant, default: $default px" "$out/$tag-default.png" \
    -label "Assistant, -norewrite: $norewrite px" "$out/$tag-norewrite.png" \
    -tile 3x1 -geometry +6+6 "$out/$tag-side.png"
  line=$(printf '%s %s: default %s px (%s), -norewrite %s px (%s)' "$tag" "$page" "$default" \
    "$(share "$default")" "$norewrite" "$(share "$norewrite")")
  echo "$line" | tee -a "$figures"
done
echo "Pictures and figures in $out"
