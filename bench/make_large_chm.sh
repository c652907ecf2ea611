#!/usr/bin/env bash
# Builds the large help file that bench/chm_extract measures: 20,000 HTML pages in
# 40 folders plus a few large files, about 160 MB of content, compiled with Free
# Pascal's chmcmd (package fp-utils; about a minute). The file is built once into
# a cache folder outside the source tree and reused; the script prints its path.
#
#   bench/make_large_chm.sh [--reference] [CACHE_DIR [KEYWORDS]]
#       (default ${XDG_CACHE_HOME:-$HOME/.cache}/tarvel-bench, no keyword index)
#
# With KEYWORDS, a help like a large reference manual instead: every page in
# the contents, and an index of that many keywords over the pages
# (large-KEYWORDSkw.chm).
#
# With --reference, a help shaped like real API reference documentation
# (reference.chm): 20,000 pages of about 7.5 KB with about 64 links each to
# other pages, a declaration block and a member table per page, one shared style
# sheet of a few dozen rules (font lists with blanks among them), contents of
# about 3,200 entries and an index of 70,000 keywords.
#
# Pages are listed in the project in name order, as HTML Help Workshop keeps its
# [FILES] section, so the compressed content follows the directory's order.
set -euo pipefail

reference=0
if [ "${1:-}" = --reference ]; then
    reference=1
    shift
fi
cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvel-bench}
keywords=${2:-0}
target=$cache/large.chm
[ "$keywords" -gt 0 ] && target=$cache/large-${keywords}kw.chm
[ "$reference" = 1 ] && target=$cache/reference.chm
if [ -s "$target" ]; then
    echo "$target"
    exit 0
fi
command -v chmcmd >/dev/null || { echo "make_large_chm.sh: chmcmd not found (install fp-utils)" >&2; exit 1; }
mkdir -p "$cache"
work=$(mktemp -d "$cache/project.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "$reference" = 1 ]; then
    exec 3>&1
    "$(dirname "$0")/make_reference_project.sh" "$work" >&2
    echo "make_large_chm.sh: compiling $(find "$work" -type f | wc -l) files with chmcmd..." >&2
    (cd "$work" && chmcmd --no-html-scan reference.hhp >&2)
    mv "$work/reference.chm" "$target"
    echo "$target"
    exit 0
fi

# Pages of 2 to 13 KB of HTML made of words drawn from a vocabulary of a few
# thousand, with headings, lists and links between pages: compresses about as
# well as real help text.
awk -v dir="$work" 'BEGIN {
    srand(20240611)
    nv = 0
    split("a an the of to in for on with by from as at is are was be this that it help topic window page index contents keyword search file folder open close save print edit view tools option settings user system data value name type list table item section chapter example note see also returns parameter function class method property event error message dialog button menu command line text font color size width height left right top bottom start end first last next previous", base, " ")
    for (i in base) vocab[nv++] = base[i]
    for (i = 0; i < 3000; i++) {
        w = ""
        len = 3 + int(rand() * 8)
        for (j = 0; j < len; j++) w = w sprintf("%c", 97 + int(rand() * 26))
        vocab[nv++] = w
    }
    pages = 20000; folders = 40
    files = dir "/files.txt"
    for (p = 0; p < pages; p++) {
        f = sprintf("ch%02d", p % folders)
        name[p] = sprintf("%s/topic%05d.html", f, p)
    }
    for (f = 0; f < folders; f++) system(sprintf("mkdir -p %s/ch%02d", dir, f))
    for (p = 0; p < pages; p++) {
        out = dir "/" name[p]
        target = 2000 + int(rand() * 11500)
        s = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html><head><title>Topic " p "</title>\r\n<link rel=\"stylesheet\" href=\"../style.css\" type=\"text/css\"></head>\r\n<body>\r\n<h1>Topic " p "</h1>\r\n"
        while (length(s) < target) {
            r = rand()
            if (r < 0.08) s = s "<h2>" vocab[int(rand() * nv)] " " vocab[int(rand() * nv)] "</h2>\r\n"
            else if (r < 0.15) s = s "<p>See <a href=\"../" name[int(rand() * pages)] "\">" vocab[int(rand() * nv)] "</a>.</p>\r\n"
            else {
                s = s "<p>"
                n = 20 + int(rand() * 60)
                for (k = 0; k < n; k++) s = s vocab[int(rand() * nv)] (k + 1 < n ? " " : ".")
                s = s "</p>\r\n"
            }
        }
        printf "%s</body></html>\r\n", s > out
        close(out)
    }
    # A few large files: a manual of about 1 MB each.
    for (b = 0; b < 8; b++) {
        out = sprintf("%s/manual%d.html", dir, b)
        for (k = 0; k < 12000; k++) printf "<p>%s %s %s %s %s %s %s %s %s %s %s.</p>\r\n", vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)], vocab[int(rand()*nv)] > out
        close(out)
    }
}'
printf 'body { font-family: Verdana, sans-serif; font-size: 10pt; }\r\nh1 { font-size: 14pt; }\r\n' > "$work/style.css"

{
    printf '<HTML><BODY><UL>\r\n'
    for f in $(seq -w 0 39); do
        printf '<LI><OBJECT type="text/sitemap"><param name="Name" value="Chapter %s"><param name="Local" value="ch%s/topic000%s.html"></OBJECT>\r\n' "$f" "$f" "$f"
    done
    printf '</UL></BODY></HTML>\r\n'
} > "$work/toc.hhc"
cp "$work/toc.hhc" "$work/index.hhk"
if [ "$keywords" -gt 0 ]; then
    (cd "$work" && find ch* -name '*.html' | LC_ALL=C sort) | awk -v toc="$work/toc.hhc" -v idxfile="$work/index.hhk" -v n="$keywords" '
    { page[np++] = $0 }
    END {
        srand(20261213)
        printf "<HTML><BODY><UL>\r\n" > toc
        chapter = ""
        for (p = 0; p < np; p++) {
            split(page[p], part, "/")
            if (part[1] != chapter) {
                if (chapter != "") printf "</UL>\r\n" > toc
                chapter = part[1]
                printf "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%s\"></OBJECT><UL>\r\n", chapter > toc
            }
            printf "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Topic %d\"><param name=\"Local\" value=\"%s\"></OBJECT>\r\n", p, page[p] > toc
        }
        printf "</UL></UL></BODY></HTML>\r\n" > toc
        printf "<HTML><BODY><UL>\r\n" > idxfile
        for (k = 0; k < n; k++)
            printf "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"keyword%06d\"><param name=\"Local\" value=\"%s#k%d\"></OBJECT>\r\n", k, page[int(rand() * np)], k > idxfile
        printf "</UL></BODY></HTML>\r\n" > idxfile
    }'
fi

{
    printf '[OPTIONS]\r\nCompiled file=large.chm\r\nTitle=Large benchmark help\r\nDefault topic=ch00/topic00000.html\r\n'
    printf 'Contents file=toc.hhc\r\nIndex file=index.hhk\r\nLanguage=0x0409 English (United States)\r\n'
    printf 'Binary Index=No\r\nFull-text search=No\r\n\r\n[FILES]\r\n'
    (cd "$work" && find . -name '*.html' -o -name '*.css' | sed 's|^\./||' | LC_ALL=C sort | sed 's/$/\r/')
} > "$work/large.hhp"

echo "make_large_chm.sh: compiling $(find "$work" -type f | wc -l) files with chmcmd..." >&2
(cd "$work" && chmcmd --no-html-scan large.hhp >&2)
mv "$work/large.chm" "$target"
echo "$target"
