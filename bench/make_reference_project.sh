#!/usr/bin/env bash
# Writes into FOLDER the HTML Help project of a help shaped like real API
# reference documentation, for bench/make_large_chm.sh --reference: 20,000 pages
# of about 7.5 KB in 40 namespaces, each with a declaration, a member table, see-
# also lists and inline links (about 64 links a page), one shared style sheet of
# a few dozen rules, contents of about 3,200 entries and 70,000 index keywords.
#
#   bench/make_reference_project.sh FOLDER
set -euo pipefail
dir=$1
mkdir -p "$dir"

awk -v dir="$dir" 'BEGIN {
    srand(20261213)
    nv = 0
    split("a an the of to in for on with by from as at is are was be this that it returns value parameter function class method property event error object string integer pointer handle buffer length count index flags options result status context stream file window control item collection node element type interface member field constant enum struct callback", base, " ")
    for (i in base) vocab[nv++] = base[i]
    for (i = 0; i < 4000; i++) {
        w = ""
        len = 3 + int(rand() * 9)
        for (j = 0; j < len; j++) w = w sprintf("%c", 97 + int(rand() * 26))
        vocab[nv++] = w
    }
    pages = 20000; folders = 40
    for (p = 0; p < pages; p++) {
        ns[p] = sprintf("ns%02d", p % folders)
        ident[p] = sprintf("%s%s%d", toupper(substr(vocab[int(rand() * nv)], 1, 1)), vocab[int(rand() * nv)], p)
        name[p] = sprintf("%s/%s.htm", ns[p], tolower(ident[p]))
    }
    for (f = 0; f < folders; f++) system(sprintf("mkdir -p %s/ns%02d", dir, f))
    for (p = 0; p < pages; p++) {
        out = dir "/" name[p]
        s = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n<title>" ident[p] " function</title>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"../reference.css\"></head>\r\n<body>\r\n<div class=\"nav\"><a href=\"../index.htm\">Home</a> | <a href=\"../" ns[p] "/" tolower(ident[(p + 40) % pages]) ".htm\">Next</a></div>\r\n<h1>" ident[p] " function</h1>\r\n"
        s = s "<p class=\"summary\">"
        for (k = 0; k < 25; k++) s = s vocab[int(rand() * nv)] " "
        s = s "</p>\r\n<h2>Declaration</h2>\r\n<pre class=\"decl\">function " ident[p] "("
        for (k = 0; k < 3; k++) s = s (k ? "; " : "") vocab[int(rand() * nv)] ": <a href=\"../" name[int(rand() * pages)] "\">T" vocab[int(rand() * nv)] "</a>"
        s = s "): <a href=\"../" name[int(rand() * pages)] "\">TResult</a>;</pre>\r\n<h2>Parameters</h2>\r\n<table class=\"members\"><tr><th>Name</th><th>Description</th></tr>\r\n"
        for (r = 0; r < 8; r++) {
            s = s "<tr><td class=\"term\"><a href=\"../" name[int(rand() * pages)] "\">" vocab[int(rand() * nv)] "</a></td><td>"
            for (k = 0; k < 7; k++) s = s vocab[int(rand() * nv)] " "
            s = s "<a href=\"../" name[int(rand() * pages)] "\">" vocab[int(rand() * nv)] "</a></td></tr>\r\n"
        }
        s = s "</table>\r\n<h2>Remarks</h2>\r\n"
        links = 24
        while (links < 52) {
            s = s "<p>"
            for (k = 0; k < 8; k++) s = s vocab[int(rand() * nv)] " "
            s = s "<a href=\"../" name[int(rand() * pages)] "#" vocab[int(rand() * nv)] "\">" vocab[int(rand() * nv)] "</a> "
            links++
            for (k = 0; k < 3; k++) s = s vocab[int(rand() * nv)] " "
            s = s "<code>" vocab[int(rand() * nv)] "</code>.</p>\r\n"
        }
        s = s "<div class=\"note\"><b>Note</b> "
        for (k = 0; k < 12; k++) s = s vocab[int(rand() * nv)] " "
        s = s "</div>\r\n<h2>See also</h2>\r\n<ul class=\"seealso\">\r\n"
        for (k = 0; k < 14; k++) s = s "<li><a href=\"../" name[int(rand() * pages)] "\">" vocab[int(rand() * nv)] "</a></li>\r\n"
        s = s "</ul>\r\n<p class=\"footer\">Reference documentation</p>\r\n</body></html>\r\n"
        printf "%s", s > out
        close(out)
    }
    out = dir "/index.htm"
    printf "<html><head><title>Reference</title><link rel=\"stylesheet\" type=\"text/css\" href=\"reference.css\"></head><body><h1>Reference</h1><ul>\r\n" > out
    for (f = 0; f < folders; f++) printf "<li><a href=\"%s\">Namespace %02d</a></li>\r\n", name[f], f > out
    printf "</ul></body></html>\r\n" > out
    close(out)

    toc = dir "/reference.hhc"
    printf "<HTML><BODY><UL>\r\n<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Reference\"><param name=\"Local\" value=\"index.htm\"></OBJECT>\r\n" > toc
    for (f = 0; f < folders; f++) {
        printf "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Namespace %02d\"></OBJECT><UL>\r\n", f > toc
        for (k = 0; k < 80; k++) {
            p = f + k * folders
            printf "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%s\"><param name=\"Local\" value=\"%s\"></OBJECT>\r\n", ident[p], name[p] > toc
        }
        printf "</UL>\r\n" > toc
    }
    printf "</UL></BODY></HTML>\r\n" > toc
    close(toc)

    idx = dir "/reference.hhk"
    printf "<HTML><BODY><UL>\r\n" > idx
    for (k = 0; k < 70000; k++) {
        p = k < pages ? k : int(rand() * pages)
        kw = k < pages ? ident[p] : ident[p] "." vocab[int(rand() * nv)]
        printf "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%s\"><param name=\"Local\" value=\"%s%s\"></OBJECT>\r\n", kw, name[p], k < pages ? "" : "#" vocab[int(rand() * nv)] > idx
    }
    printf "</UL></BODY></HTML>\r\n" > idx
    close(idx)
}'

cat > "$dir/reference.css" <<'CSS'
body { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10pt; margin: 8px; color: #000000; background: #ffffff; }
h1 { font-family: "Segoe UI", Tahoma, sans-serif; font-size: 18pt; margin-bottom: 4px; color: #003399; }
h2 { font-size: 13pt; margin-top: 14px; margin-bottom: 4px; border-bottom: 1px solid #c0c0c0; }
h3 { font-size: 11pt; margin-top: 10px; }
h4 { font-size: 10pt; font-style: italic; }
p { margin-top: 4px; margin-bottom: 6px; line-height: 130%; }
p.summary { font-size: 11pt; }
p.footer { font-size: 8pt; color: #808080; border-top: 1px solid #c0c0c0; padding-top: 4px; }
pre { font-family: "Courier New", Courier, monospace; font-size: 9pt; background: #f4f4f4; padding: 6px; }
pre.decl { border: 1px solid #d0d0d0; margin-left: 10px; }
code { font-family: "Courier New", Courier, monospace; font-size: 9pt; }
a:link { color: #0033cc; text-decoration: none; }
a:visited { color: #660099; text-decoration: none; }
a:hover { text-decoration: underline; }
table { border-collapse: collapse; width: 100%; }
table.members { border: 1px solid #c0c0c0; margin-top: 6px; }
th { background: #e0e0f0; text-align: left; padding: 3px 6px; font-size: 9pt; }
td { padding: 3px 6px; vertical-align: top; border-top: 1px solid #e0e0e0; font-size: 9pt; }
td.term { font-family: "Courier New", Courier, monospace; width: 30%; }
div.nav { font-size: 8pt; margin-bottom: 6px; }
div.note { background: #ffffe0; border: 1px solid #e0e0a0; padding: 6px; margin: 8px 0px; }
ul.seealso { margin-top: 2px; }
ul.seealso li { margin-bottom: 2px; }
li { margin-left: 4px; }
b { font-weight: bold; }
i { font-style: italic; }
.deprecated { color: #999999; text-decoration: line-through; }
.keyword { font-weight: bold; color: #000080; }
span.param { font-style: italic; }
CSS

{
    printf '[OPTIONS]\r\nCompiled file=reference.chm\r\nTitle=Reference benchmark help\r\nDefault topic=index.htm\r\n'
    printf 'Contents file=reference.hhc\r\nIndex file=reference.hhk\r\nLanguage=0x0409 English (United States)\r\n'
    printf 'Binary Index=No\r\nFull-text search=No\r\n\r\n[FILES]\r\n'
    (cd "$dir" && find . -name '*.htm' -o -name '*.css' | sed 's|^\./||' | LC_ALL=C sort | sed 's/$/\r/')
} > "$dir/reference.hhp"
