#!/usr/bin/env bash
# Shows pages of a help file as Qt Assistant shows them after the conversion, in
# both modes, beside the extracted original in headless Chromium at the same
# size, and measures how far each differs from the original.
#
#   tools/render-compare.sh [-o FOLDER] [-n COUNT] [-b BUILD] [-s] [-fuzz PCT]
#                           [-blur SIGMA] [-floor [PAGE=]FLOOR]... [-floors FILE]
#                           HELP.chm [PAGE...]
#
# PAGE is a page's path inside the help ("html/intro.htm"); without one, COUNT
# pages (default 8) spread over the help's file list. For each page FOLDER
# (default build/render-compare/NAME) gets NN-chromium.png, NN-default.png,
# NN-norewrite.png, NN-side.png (the three side by side) and a line in
# figures.txt: the pixels of each Assistant picture that differ from Chromium's
# (ImageMagick's "compare -metric AE" with a fuzz of 10%) and their share.
# BUILD is the build folder whose tarvel and chminfo convert (default build).
#
# -s, the score mode, prints one figure per page and mode instead, made to be
# compared between pages and between builds: the share of the pixels of
# Assistant's view of a page whose colour differs from the same pixel of
# Chromium's picture (made at exactly the view's size) by more than a small
# tolerance (the fuzz, default 5% of the colour range, so that a pale
# background that is missing counts). Before they are compared, both pictures
# are blurred (a Gaussian of SIGMA pixels, default 3; 0 compares them sharp)
# and put one over the other at the vertical offset, within 24 pixels, at which
# their rows' mean brightness agrees best; only the rows that both cover count.
# The two renderers place each glyph a little differently, and Assistant's top
# margin is not Chromium's: compared sharp and as they are, two pictures of the
# same lines of text differ in most of their ink, and a page whose text is drawn
# a quarter too small scores lower than a correct one. Blurred and aligned, what
# counts is where the text, its colour and the backgrounds lie: its size, its
# line spacing, a missing background. Its table goes to standard output and to
# scores.txt in FOLDER:
#
#   page              default  -norewrite
#   plain.htm           0.56%       0.56%
#   ...
#   summary: 15 pages, mean default 3.10%, mean -norewrite 3.40%; default worse
#   than -norewrite by more than 0.1 point on 0 pages
#
# -floor FLOOR (score mode) names the page of the set that shows the renderers'
# own difference (a plain page that both draw alike but for their glyphs), and
# -floor PAGE=FLOOR a page's own floor (a page of the same kind that Assistant
# already draws alike); -floors FILE reads "PAGE FLOOR" lines ("*" for every
# other page, "#" starts a comment). Each page then gets its figures' excess
# over its floor's, and the summary counts the pages more than one point above
# their floors in each mode. The fixture help in tests/support/render-fixture
# (built as build/tests/render-fixture.chm) holds one page per construct that
# Assistant draws differently, and names their floors in floors.txt:
#
#   ninja -C build render_fixture
#   tools/render-compare.sh -s -n 99 -floors tests/support/render-fixture/floors.txt \
#     build/tests/render-fixture.chm
#
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: tools/render-compare.sh [-o FOLDER] [-n COUNT] [-b BUILD] [-s] [-fuzz PCT] [-blur SIGMA]" \
    "[-floor [PAGE=]FLOOR]... [-floors FILE] HELP.chm [PAGE...]" >&2
  exit 2
}
out=""
count=8
build=$here/build
score=0
fuzz=""
blur=3
floors=() # "PAGE<tab>FLOOR" lines, PAGE "*" for every other page
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    -n) [ $# -ge 2 ] || usage; count=$2; shift 2 ;;
    -b) [ $# -ge 2 ] || usage; build=$(realpath -m "$2"); shift 2 ;;
    -s) score=1; shift ;;
    -fuzz) [ $# -ge 2 ] || usage; fuzz=$2; shift 2 ;;
    -blur) [ $# -ge 2 ] || usage; blur=$2; shift 2 ;;
    -floor)
      [ $# -ge 2 ] || usage
      if [[ $2 == *=* ]]; then floors+=("${2%%=*}"$'\t'"${2#*=}"); else floors+=("*"$'\t'"$2"); fi
      shift 2
      ;;
    -floors)
      [ $# -ge 2 ] && [ -f "$2" ] || usage
      while read -r page_ floor_ _; do
        [ -n "$floor_" ] && [[ $page_ != \#* ]] && floors+=("$page_"$'\t'"$floor_")
      done <"$2"
      shift 2
      ;;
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
[ "$score" = 1 ] || [ ${#floors[@]} -eq 0 ] || usage
# The tolerance: 10% for the pictures' pixel counts, 5% for the score mode.
[ -n "$fuzz" ] || { [ "$score" = 1 ] && fuzz=5 || fuzz=10; }
[[ $fuzz =~ ^[0-9]+(\.[0-9]+)?$ ]] && [[ $blur =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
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
[ -x "$build/src/tarvel" ] && [ -x "$build/src/app/chminfo" ] || "$here/scripts/setup.sh" --test "$build" >/dev/null
tarvel=$build/src/tarvel
chminfo=$build/src/app/chminfo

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
# Every floor is drawn too, before the pages measured against it.
for line in "${floors[@]}"; do
  floor_=${line#*$'\t'}
  printf '%s\n' "${pages[@]}" | grep -qxF -- "$floor_" || pages=("$floor_" "${pages[@]}")
done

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
# the whole screen once the page has settled: two pictures a second apart are
# the same (a busy machine may take many seconds to draw it). An Assistant that
# shows no window within a minute, or ends, is started again, twice at most.
show() {
  local attempt pid window signature previous
  for attempt in 1 2 3; do
    "$assistant" -collectionFile "$work/compare.qhc" -showUrl "$1" -hide contents -hide index -hide bookmarks \
      -hide search -quiet >/dev/null 2>&1 &
    pid=$!
    pids+=("$pid")
    window=""
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --name "Render compare" 2>/dev/null | head -1 || true)
      [ -n "$window" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    if [ -n "$window" ]; then
      xdotool windowmove "$window" 0 0 windowsize "$window" 1100 850
      previous=""
      for _ in $(seq 30); do
        sleep 1
        import -window root "$2"
        signature=$(identify -format '%#' "$2")
        [ "$signature" = "$previous" ] && break
        previous=$signature
      done
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$window" ] && return 0
    echo "render-compare: Assistant's window did not appear (attempt $attempt of 3)" >&2
  done
  exit 1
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
  compare -metric AE -fuzz "$fuzz%" "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 + 0 }' || true
}

# The score: the pixels of $2 (Assistant's) that differ from $1 (Chromium's) by
# more than the fuzz, both blurred, with $2 moved up or down by the offset
# within 24 pixels at which the rows' mean brightness agrees best (the nearest
# offset on a tie). Prints the differing pixels, the pixels compared and the
# offset.
profile() {
  convert "$1" -colorspace gray -scale "1x$height!" -depth 16 txt:- | awk -F '[(,]' 'NR > 1 { print $3 }'
}
aligned_difference() {
  convert "$1" -blur "0x$blur" "$work/blur-c.png"
  convert "$2" -blur "0x$blur" "$work/blur-a.png"
  profile "$work/blur-c.png" >"$work/profile-c"
  profile "$work/blur-a.png" >"$work/profile-a"
  local shift rows
  shift=$(awk 'NR == FNR { c[FNR - 1] = $1; next } { a[FNR - 1] = $1; n = FNR }
    END {
      best = -1
      for (k = 0; k <= 48; k++) {
        s = k % 2 ? (k + 1) / 2 : -k / 2
        sum = 0; m = 0
        for (y = 0; y < n; y++) if (y + s >= 0 && y + s < n) { d = a[y + s] - c[y]; sum += d < 0 ? -d : d; m++ }
        if (best < 0 || sum / m < best - 0.5) { best = sum / m; bests = s }
      }
      print bests
    }' "$work/profile-c" "$work/profile-a")
  rows=$((height - (shift < 0 ? -shift : shift)))
  convert "$work/blur-c.png" -crop "${width}x${rows}+0+$((shift < 0 ? -shift : 0))" +repage "$work/cut-c.png"
  convert "$work/blur-a.png" -crop "${width}x${rows}+0+$((shift > 0 ? shift : 0))" +repage "$work/cut-a.png"
  echo "$(difference "$work/cut-c.png" "$work/cut-a.png") $((width * rows)) $shift"
}

figures=$out/figures.txt
printf '%s: pixels of %dx%d that differ from Chromium (fuzz %s%%)\n' "$name" "$width" "$height" "$fuzz" >"$figures"
[ "$score" = 0 ] || printf 'aligned: both pictures blurred by %s px first\n' "$blur" >>"$figures"
: >"$work/scores"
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
  if [ "$score" = 1 ]; then
    read -r dpx dall dshift <<<"$(aligned_difference "$out/$tag-chromium.png" "$out/$tag-default.png")"
    read -r npx nall nshift <<<"$(aligned_difference "$out/$tag-chromium.png" "$out/$tag-norewrite.png")"
    printf '%s; aligned: default %s of %s px (offset %s), -norewrite %s of %s px (offset %s)\n' "$line" \
      "$dpx" "$dall" "$dshift" "$npx" "$nall" "$nshift" >>"$figures"
    printf '%s\t%s\t%s\t%s\t%s\n' "$page" "$dpx" "$dall" "$npx" "$nall" >>"$work/scores"
  else
    echo "$line" | tee -a "$figures"
  fi
done
if [ "$score" = 1 ]; then
  # The table: per page the share of differing pixels in each mode, with its
  # floor and the excess over the floor's figures when floors were named, and a
  # summary line.
  printf '%s\n' "${floors[@]}" >"$work/floors"
  awk -F '\t' -v view="${width}x${height}" -v fuzz="$fuzz" -v blur="$blur" '
    NR == FNR { if (NF == 2) floorOf[$1] = $2; next }
    { page[++count] = $1; d[count] = 100 * $2 / $3; n[count] = 100 * $4 / $5; at[$1] = count }
    END {
      printf "Share of the pixels of the %s view that differ from Chromium by more than %s%% (blurred by %s px, aligned)\n",
        view, fuzz, blur
      floors = length(floorOf) > 0
      if (floors) printf "%-20s %9s %11s  %-20s %7s %11s\n", "page", "default", "-norewrite", "floor", "over", "over"
      else printf "%-20s %9s %11s\n", "page", "default", "-norewrite"
      for (i = 1; i <= count; i++) {
        md += d[i]; mn += n[i]
        if (d[i] > n[i] + 0.1) worse = worse " " page[i]
        if (!floors) { printf "%-20s %8.2f%% %10.2f%%\n", page[i], d[i], n[i]; continue }
        f = page[i] in floorOf ? floorOf[page[i]] : floorOf["*"]
        if (!(f in at)) { printf "%-20s %8.2f%% %10.2f%%  %-20s\n", page[i], d[i], n[i], "(none)"; continue }
        od = d[i] - d[at[f]]; on = n[i] - n[at[f]]
        printf "%-20s %8.2f%% %10.2f%%  %-20s %+7.2f %+11.2f\n", page[i], d[i], n[i], f, od, on
        if (od > 1) aboved = aboved " " page[i]
        if (on > 1) aboven = aboven " " page[i]
      }
      printf "summary: %d pages, mean default %.2f%%, mean -norewrite %.2f%%\n", count, md / count, mn / count
      if (floors) {
        printf "more than 1 point above their floors: default %d%s\n", split(aboved, w, " "), aboved == "" ? "" : ":" aboved
        printf "                                      -norewrite %d%s\n", split(aboven, w, " "), aboven == "" ? "" : ":" aboven
      }
      printf "default worse than -norewrite by more than 0.1 point: %d%s\n", split(worse, w, " "),
        worse == "" ? "" : ":" worse
    }' "$work/floors" "$work/scores" | tee "$out/scores.txt"
fi
echo "Pictures and figures in $out"
