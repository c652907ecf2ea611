#pragma once
// Help pages come in every code page, while Qt Assistant reads every page as
// UTF-8: this turns a page into UTF-8 and makes its charset declaration say so.

#include <QByteArray>
#include <QString>

namespace tarvel {

// Where a page declares its charset: the label's position and length in the
// text, inside a <meta charset=...> or <meta http-equiv ... content="...;
// charset=..."> of the page's head. length is 0 when there is no declaration.
struct CharsetDeclaration {
    qsizetype position = 0;
    qsizetype length = 0;
    QString label;
};
CharsetDeclaration FindCharsetDeclaration(QStringView page);

// Decodes by byte-order mark, else by the declared charset, else in codePage (the
// help file's); then the declaration says "utf-8". Nothing else in the page
// changes; a byte-order mark is dropped.
QByteArray TranscodePageToUtf8(const QByteArray& page, int codePage);

// The page decoded the same way, as text.
QString DecodePage(const QByteArray& page, int codePage);

// A decoded page as UTF-8, its charset declaration made to say "utf-8".
QByteArray EncodePageUtf8(QString text);

// A UTF-8 page that says so to a browser given no charset by its server: one
// without a declaration gets <meta charset="utf-8" /> at the start of its head
// (after the head's start tag, else the html's, else before its first tag).
// A declaration that a browser's first look (the first 1024 bytes) would not
// reach gets a UTF-8 byte-order mark before the page as well.
QByteArray DeclarePageUtf8(QByteArray page);

} // namespace tarvel
