/*
 * Holds the free helpers behind the string lists: a case-insensitive compare for each kind of
 * string, the line splitter that setText uses, trimming of blanks and control characters at both
 * ends, and the value of a hex digit. The byte and text versions of each helper work alike, one
 * for each kind of string a list can hold.
 */
#include "util/StringList.h"

namespace tarvel {

// Only "A" to "Z" are folded, by adding 32, so bytes above 127 compare by raw value; when one
// string is a prefix of the other, the shorter sorts first, so "ab" comes before "AbC".
int compareNoCase(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compareNoCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Each CR, LF or CR LF closes one line, so "a\r\n\r\nb" gives "a", "", "b"; text after the last
// break becomes a line only when it is not empty.
template <typename S>
std::vector<S> splitLines(const S& text)
{
    std::vector<S> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text.at(i);
        if (c == '\r' || c == '\n') {
            lines.push_back(text.mid(start, i - start));
            // CR LF is one break, so its LF is skipped and does not close a second, empty line.
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.push_back(text.mid(start));
    return lines;
}

// The template body lives only here, so the two kinds the lists use are instantiated explicitly.
template std::vector<QByteArray> splitLines(const QByteArray&);
template std::vector<QString> splitLines(const QString&);

QString TrimControls(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    // Every unit at or below U+0020 counts, so a string of only blanks or controls gives "".
    while (begin < end && s.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= u' ')
        --end;
    return s.mid(begin, end - begin);
}

QByteArray TrimControls(const QByteArray& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && static_cast<unsigned char>(s.at(begin)) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(s.at(end - 1)) <= ' ')
        --end;
    return s.mid(begin, end - begin);
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace tarvel
