#include "qthelp/pages/PageEncoding.h"

#include "util/CodePages.h"

#include <QStringDecoder>

namespace tarvel {

namespace {

// Declarations live in the head; looking further costs time on large pages.
constexpr qsizetype kScanLimit = 64 * 1024;

bool isLabelChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_'
           || u == u'.' || u == u':';
}

// The charset label inside one <meta ...> tag's text, or length 0.
CharsetDeclaration labelInMeta(QStringView page, qsizetype from, qsizetype to)
{
    const QStringView tag = page.mid(from, to - from);
    qsizetype p = tag.indexOf(u"charset", 0, Qt::CaseInsensitive);
    while (p >= 0) {
        qsizetype q = p + 7;
        while (q < tag.size() && tag[q].isSpace())
            ++q;
        if (q < tag.size() && tag[q] == u'=') {
            ++q;
            while (q < tag.size() && (tag[q].isSpace() || tag[q] == u'"' || tag[q] == u'\''))
                ++q;
            const qsizetype start = q;
            while (q < tag.size() && isLabelChar(tag[q]))
                ++q;
            if (q > start)
                return CharsetDeclaration{from + start, q - start, tag.mid(start, q - start).toString()};
        }
        p = tag.indexOf(u"charset", p + 7, Qt::CaseInsensitive);
    }
    return {};
}

// Where the tag that starts at "<" ends: its ">" outside quotes.
qsizetype tagEnd(QStringView page, qsizetype lt)
{
    QChar quote;
    for (qsizetype i = lt + 1; i < page.size(); ++i) {
        const QChar c = page[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

QString decodeWithBom(const QByteArray& page, bool* found)
{
    *found = false;
    const auto bom = QStringConverter::encodingForData(page);
    if (!bom)
        return QString();
    *found = true;
    QStringDecoder decoder(*bom, QStringDecoder::Flag::Default); // drops the mark
    return decoder.decode(page);
}

// Encodings whose text is not plain ASCII although all their bytes are below 0x80.
bool asciiCompatible(const QString& label)
{
    const QString l = label.toLower();
    for (const char* prefix : {"utf-16", "utf-7", "unicode", "ucs-2", "iso-2022", "csiso2022", "hz-gb"})
        if (l.startsWith(QLatin1String(prefix)))
            return false;
    return true;
}

bool isPlainAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Escape sequences switch 7-bit encodings; NUL bytes hint at UTF-16.
        if (u >= 0x80 || u == 0x1B || u == 0)
            return false;
    }
    return true;
}

bool isUtf8Label(const QString& label)
{
    return QString::compare(label, u"utf-8", Qt::CaseInsensitive) == 0
           || QString::compare(label, u"utf8", Qt::CaseInsensitive) == 0;
}

} // namespace

CharsetDeclaration FindCharsetDeclaration(QStringView page)
{
    const qsizetype limit = std::min(page.size(), kScanLimit);
    qsizetype i = 0;
    while (i < limit) {
        const qsizetype lt = page.indexOf(u'<', i);
        if (lt < 0 || lt >= limit)
            break;
        if (page.mid(lt, 4) == u"<!--") {
            const qsizetype end = page.indexOf(u"-->", lt + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        const qsizetype gt = tagEnd(page, lt);
        if (gt < 0)
            break;
        const QStringView name = page.mid(lt + 1, 5);
        if (name.startsWith(u"meta", Qt::CaseInsensitive) && (name.size() < 5 || !isLabelChar(name[4]))) {
            const CharsetDeclaration d = labelInMeta(page, lt, gt);
            if (d.length > 0)
                return d;
        } else if (name.startsWith(u"body", Qt::CaseInsensitive)) {
            break;
        }
        i = gt + 1;
    }
    return {};
}

QString DecodePage(const QByteArray& page, int codePage)
{
    bool hasBom = false;
    QString text = decodeWithBom(page, &hasBom);
    if (hasBom)
        return text;
    // Labels are ASCII in every code page a page can declare, so a Latin-1 view
    // finds them without knowing the encoding yet.
    const QString ascii = QString::fromLatin1(page.left(kScanLimit));
    const CharsetDeclaration d = FindCharsetDeclaration(ascii);
    if (d.length > 0) {
        bool known = false;
        text = DecodeCharset(page, d.label.toLatin1(), &known);
        if (known)
            return text;
    }
    return DecodeCodePage(page, codePage);
}

QByteArray TranscodePageToUtf8(const QByteArray& page, int codePage)
{
    // Most pages are plain ASCII, which reads the same in every code page: only
    // the declaration changes, and decoding the whole page would be wasted work.
    if (isPlainAscii(page)) {
        const CharsetDeclaration d = FindCharsetDeclaration(QString::fromLatin1(page.left(kScanLimit)));
        if (d.length == 0 || isUtf8Label(d.label))
            return page;
        if (asciiCompatible(d.label)) {
            QByteArray out = page;
            out.replace(d.position, d.length, "utf-8");
            return out;
        }
    }
    return EncodePageUtf8(DecodePage(page, codePage));
}

QByteArray EncodePageUtf8(QString text)
{
    const CharsetDeclaration d = FindCharsetDeclaration(text);
    if (d.length > 0 && !isUtf8Label(d.label))
        text.replace(d.position, d.length, QStringLiteral("utf-8"));
    return text.toUtf8();
}

} // namespace tarvel
