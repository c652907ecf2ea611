/*
 * Checks how pages are brought to UTF-8: where a charset declaration is found, how a page's bytes
 * are decoded from a byte-order mark, its declaration or the help file's code page, and how a page
 * is marked as UTF-8 for a browser. Each test walks a table of cases and names the failing case in
 * its message.
 */
#include "qthelp/pages/PageEncoding.h"

#include <gtest/gtest.h>

using namespace tarvel;

// Only a meta tag before the body counts. A tag inside a comment or a script string, a tag whose
// name only begins with "meta", text that says "charset=", and a meta in the body all give an
// empty label. A quoted ">" or a broken quote in an earlier tag does not hide the meta tag after
// it.
TEST(PageEncoding, DeclarationsAreFoundInMetaTagsOfTheHead)
{
    struct Case {
        const char* page;
        const char* label;
    } cases[] = {
        {"<html><head><meta charset=\"Shift_JIS\"></head>", "Shift_JIS"},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">", "windows-1251"},
        {"<meta content='text/html;charset = gb2312' http-equiv=content-type>", "gb2312"},
        {"<!-- <meta charset=\"big5\"> --><meta charset=utf-8>", "utf-8"},
        {"<meta name=\"x\" content=\"a>b\"><meta charset=\"koi8-r\">", "koi8-r"},
        {"<metadata charset=\"x\"><p>no meta tag</p>", ""},
        {"<body><meta charset=\"big5\"></body>", ""},
        {"<p>charset=latin1</p>", ""},
        {"<link rel=x title=\"a href=\"b\"><meta charset=\"euc-kr\">", "euc-kr"}, // a broken quote before it
        {"<script>s = '<meta charset=big5>';</script><meta charset=gbk>", "gbk"},
    };
    // The label is compared as the page spells it, so "Shift_JIS" keeps its case.
    for (const Case& c : cases)
        EXPECT_EQ(FindCharsetDeclaration(QString::fromLatin1(c.page)).label, QString::fromLatin1(c.label)) << c.page;
}

TEST(PageEncoding, PagesBecomeUtf8WithOnlyTheDeclarationChanged)
{
    // A byte-order mark wins over codePage, and so does a declared label the decoder knows, while
    // an unknown label leaves the choice to codePage. Any declaration is rewritten to say utf-8
    // unless it says UTF-8 already, and a byte-order mark is not written out.
    struct Case {
        const char* name;
        QByteArray page;
        int codePage;
        QByteArray expected;
    } cases[] = {
        {"declared windows-1251",
         QByteArray(
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\xcf\xf0\xe8\xe2\xe5\xf2"),
         1252, QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">") + "Привет"},
        {"undeclared: the help file's code page", QByteArray("<p>caf\xe9 \x80</p>"), 1252, QByteArray("<p>café €</p>")},
        {"undeclared Shift-JIS help", QByteArray("<p>\x93\xfa\x96\x7b</p>"), 932, QByteArray("<p>日本</p>")},
        {"UTF-8 byte-order mark wins over the code page", QByteArray("\xef\xbb\xbf<p>\xc3\xa9</p>"), 1251,
         QByteArray("<p>é</p>")},
        {"UTF-16 byte-order mark", QByteArray("\xff\xfe<\0p\0>\0\xe9\0", 10), 1252, QByteArray("<p>é")},
        {"an unknown label falls back to the code page", QByteArray("<meta charset=\"x-unknown\">\xe9"), 1252,
         QByteArray("<meta charset=\"utf-8\">é")},
        {"already UTF-8", QByteArray("<meta charset=\"UTF-8\"><i>\xc3\xa9</i>"), 1252,
         QByteArray("<meta charset=\"UTF-8\"><i>é</i>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscodePageToUtf8(c.page, c.codePage), c.expected) << c.name;
}

TEST(PageEncoding, SevenBitEncodingsAreNotTakenForAscii)
{
    // "日本" in ISO-2022-JP: only bytes below 0x80, but not ASCII text.
    const QByteArray jis("<meta charset=\"iso-2022-jp\">\x1b$BF|K\\\x1b(B", 35);
    // Bytes below 0x80 are still decoded by the declared label, so the escape sequences become
    // text. An ASCII page declared as Windows-1252 keeps its text whatever code page is given.
    EXPECT_EQ(TranscodePageToUtf8(jis, 1252), QByteArray("<meta charset=\"utf-8\">日本"));
    const QByteArray ascii("<meta charset=\"Windows-1252\"><p>plain</p>");
    EXPECT_EQ(TranscodePageToUtf8(ascii, 932), QByteArray("<meta charset=\"utf-8\"><p>plain</p>"));
}

// A page served with no charset says UTF-8 where a browser looks first: in
// its head, or by a byte-order mark where a declaration would come too late.
TEST(PageEncoding, APageForABrowserSaysItIsUtf8)
{
    const QByteArray meta = "<meta charset=\"utf-8\" />";
    const QByteArray bom = "\xEF\xBB\xBF";
    // A 2000-character comment puts whatever follows it beyond the first 1024 bytes. There the
    // cases expect a byte-order mark at the front, and a head found that late still gets the meta
    // tag.
    const QByteArray longComment = "<!--" + QByteArray(2000, 'c') + "-->";
    struct Case {
        const char* name;
        QByteArray page;
        QByteArray expected;
    } cases[] = {
        {"declared already", "<head><meta charset=utf-8></head>", "<head><meta charset=utf-8></head>"},
        {"after the head's start tag", "<!DOCTYPE html><html lang=ja><HEAD class=x><title>t</title>",
         "<!DOCTYPE html><html lang=ja><HEAD class=x>" + meta + "<title>t</title>"},
        {"after the html start tag without a head", "<html><title>t</title>", "<html>" + meta + "<title>t</title>"},
        {"before the first tag", "<!-- <head> --><p>x</p>", "<!-- <head> -->" + meta + "<p>x</p>"},
        {"no tag at all", "just text", meta + "just text"},
        {"a head beyond the first 1024 bytes", longComment + "<head></head>",
         bom + longComment + "<head>" + meta + "</head>"},
        {"a declaration beyond the first 1024 bytes", longComment + "<meta charset=utf-8>",
         bom + longComment + "<meta charset=utf-8>"},
        {"a byte-order mark", bom + "<p>x</p>", bom + "<p>x</p>"},
    };
    // The meta tag goes after the head's start tag, else after the html start tag, else before the
    // first tag, else at the start. A "<head>" inside a comment is not taken for the head.
    for (const Case& c : cases)
        EXPECT_EQ(DeclarePageUtf8(c.page), c.expected) << c.name;
}
