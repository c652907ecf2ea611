#include "qthelp/pages/PageTagScanner.h"

namespace tarvel {

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The elements whose text is not markup, as the old help viewer and browsers
// agree: everything up to their end tag is text.
bool hasRawText(QStringView name)
{
    // Most tags are of another length: they are passed over without a comparison.
    static constexpr QStringView kScript = u"script";
    static constexpr QStringView kStyle = u"style";
    return (name.size() == kScript.size() && name.compare(kScript, Qt::CaseInsensitive) == 0)
           || (name.size() == kStyle.size() && name.compare(kStyle, Qt::CaseInsensitive) == 0);
}

} // namespace

bool PageTagScanner::next(ScannedTag& tag)
{
    const qsizetype n = m_text.size();
    while (m_pos < n) {
        const qsizetype lt = m_text.indexOf(u'<', m_pos);
        if (lt < 0 || lt + 1 >= n) {
            m_pos = n;
            return false;
        }
        const char16_t c = m_text[lt + 1].unicode();
        if (isAsciiLetter(c))
            return readTag(lt, false, tag);
        if (c == u'/' && lt + 2 < n && isAsciiLetter(m_text[lt + 2].unicode()))
            return readTag(lt, true, tag);
        if (c == u'!' || c == u'?' || c == u'/') {
            m_pos = skipMarkup(lt);
            continue;
        }
        m_pos = lt + 1; // a "<" in text
    }
    return false;
}

// Past a comment, a declaration, a processing instruction or "</" without a name.
qsizetype PageTagScanner::skipMarkup(qsizetype lt) const
{
    const qsizetype n = m_text.size();
    if (m_text.mid(lt, 4) == QStringView(u"<!--")) {
        // "<!-->" and "<!--->" are empty comments that end there.
        if (lt + 4 < n && m_text[lt + 4] == u'>')
            return lt + 5;
        if (lt + 5 < n && m_text[lt + 4] == u'-' && m_text[lt + 5] == u'>')
            return lt + 6;
        const qsizetype close = m_text.indexOf(u"-->", lt + 4);
        return close < 0 ? n : close + 3;
    }
    const qsizetype gt = m_text.indexOf(u'>', lt + 2);
    return gt < 0 ? n : gt + 1;
}

bool PageTagScanner::readTag(qsizetype lt, bool isEnd, ScannedTag& tag)
{
    const QStringView s = m_text;
    const qsizetype n = s.size();
    tag.isEnd = isEnd;
    tag.begin = lt;
    tag.attributes.clear();
    tag.rawTextEnd = -1;
    qsizetype i = lt + (isEnd ? 2 : 1);
    tag.nameBegin = i;
    while (i < n && !isBlank(s[i].unicode()) && s[i] != u'/' && s[i] != u'>')
        ++i;
    tag.nameEnd = i;
    for (;;) {
        while (i < n && (isBlank(s[i].unicode()) || s[i] == u'/'))
            ++i;
        if (i >= n) {
            m_pos = n; // cut off by the page's end: no tag
            return false;
        }
        if (s[i] == u'>')
            break;
        ScannedAttribute a;
        a.nameBegin = i;
        ++i; // a name may start with "="; it ends at the next one
        while (i < n && !isBlank(s[i].unicode()) && s[i] != u'/' && s[i] != u'>' && s[i] != u'=')
            ++i;
        a.nameEnd = i;
        while (i < n && isBlank(s[i].unicode()))
            ++i;
        if (i < n && s[i] == u'=') {
            ++i;
            while (i < n && isBlank(s[i].unicode()))
                ++i;
            if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
                a.quote = s[i].unicode();
                a.valueBegin = i + 1;
                const qsizetype close = s.indexOf(QChar(a.quote), a.valueBegin);
                if (close < 0) {
                    m_pos = n;
                    return false;
                }
                a.valueEnd = close;
                i = close + 1;
            } else {
                // Unquoted, up to a blank or ">"; quotes in it are characters.
                a.valueBegin = i;
                while (i < n && !isBlank(s[i].unicode()) && s[i] != u'>')
                    ++i;
                a.valueEnd = i;
            }
        }
        tag.attributes.push_back(a);
    }
    tag.end = i + 1;
    m_pos = tag.end;
    if (!isEnd && hasRawText(s.mid(tag.nameBegin, tag.nameEnd - tag.nameBegin))) {
        // The text ends at "</name" followed by a blank, "/" or ">", or at the page's end.
        const QStringView name = s.mid(tag.nameBegin, tag.nameEnd - tag.nameBegin);
        qsizetype at = tag.end;
        for (;;) {
            at = s.indexOf(u"</", at);
            if (at < 0) {
                at = n;
                break;
            }
            const qsizetype after = at + 2 + name.size();
            if (s.mid(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
                && (after >= n || isBlank(s[after].unicode()) || s[after] == u'/' || s[after] == u'>'))
                break;
            at += 2;
        }
        tag.rawTextEnd = at;
        m_pos = at;
    }
    return true;
}

} // namespace tarvel
