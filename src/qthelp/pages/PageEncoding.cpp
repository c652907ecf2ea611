#include "qthelp/pages/PageEncoding.h"

#include "qthelp/pages/PageTagScanner.h"
#include "util/CodePages.h"

#include <QStringDecoder>
#include <QStringList>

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

// The labels that name UTF-16 (WHATWG Encoding).
bool namesUtf16(const QString& label)
{
    static const QStringList labels{
        QStringLiteral("csunicode"), QStringLiteral("iso-10646-ucs-2"), QStringLiteral("ucs-2"),
        QStringLiteral("unicode"),   QStringLiteral("unicodefeff"),     QStringLiteral("utf-16"),
        QStringLiteral("utf-16le"),  QStringLiteral("unicodefffe"),     QStringLiteral("utf-16be")};
    return labels.contains(label.trimmed(), Qt::CaseInsensitive);
}

bool isUtf8Label(const QString& label)
{
    return QString::compare(label, u"utf-8", Qt::CaseInsensitive) == 0
           || QString::compare(label, u"utf8", Qt::CaseInsensitive) == 0;
}

} // namespace

CharsetDeclaration FindCharsetDeclaration(QStringView page)
{
    // Tags as browsers find them: a broken quote in the head does not hide the
    // declaration after it.
    PageTagScanner scanner(page.left(kScanLimit));
    ScannedTag tag;
    while (scanner.next(tag)) {
        if (tag.isEnd)
            continue;
        const QStringView name = page.mid(tag.nameBegin, tag.nameEnd - tag.nameBegin);
        if (name.compare(u"meta", Qt::CaseInsensitive) == 0) {
            const CharsetDeclaration d = labelInMeta(page, tag.begin, tag.end);
            if (d.length > 0)
                return d;
        } else if (name.compare(u"body", Qt::CaseInsensitive) == 0) {
            break;
        }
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
    if (d.length > 0 && namesUtf16(d.label)) {
        // A declaration found in 8-bit text cannot be true: browsers read such a
        // page as UTF-8. One that is no UTF-8 is read as an undeclared page.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(page);
        return utf8.hasError() ? DecodeCodePage(page, codePage) : text;
    }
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

QByteArray DeclarePageUtf8(QByteArray page)
{
    // Browsers look for the declaration in the first 1024 bytes before they read on.
    constexpr qsizetype kPrescan = 1024;
    static const QByteArray bom("\xEF\xBB\xBF");
    if (page.startsWith(bom))
        return page;
    // Positions in a Latin-1 view are byte positions.
    const QString view = QString::fromLatin1(page.left(kScanLimit));
    const CharsetDeclaration declared = FindCharsetDeclaration(view);
    if (declared.length > 0)
        return declared.position + declared.length <= kPrescan ? page : bom + page;
    qsizetype at = -1;
    qsizetype firstTag = -1;
    PageTagScanner scanner(view);
    ScannedTag tag;
    while (scanner.next(tag)) {
        if (tag.isEnd)
            continue;
        if (firstTag < 0)
            firstTag = tag.begin;
        const QStringView name = QStringView(view).mid(tag.nameBegin, tag.nameEnd - tag.nameBegin);
        if (name.compare(u"head", Qt::CaseInsensitive) == 0) {
            at = tag.end;
            break;
        }
        if (name.compare(u"html", Qt::CaseInsensitive) == 0) {
            at = tag.end; // a head start tag after it moves the place on
            continue;
        }
        break;
    }
    if (at < 0)
        at = firstTag < 0 ? 0 : firstTag;
    static const QByteArray meta("<meta charset=\"utf-8\" />");
    page.insert(at, meta);
    return at + meta.size() <= kPrescan ? page : bom + page;
}

} // namespace tarvel
