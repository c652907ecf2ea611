#include "chm/HTMLMiniParser.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace tarvel {

namespace {

bool isBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Forward and backward walks over a stretch of bytes. Every search returns a
// 0-based index into the stretch or -1, and -1 for a start outside it.
class Bytes {
public:
    Bytes(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    qsizetype size() const { return m_size; }
    char at(qsizetype i) const { return m_data[i]; }
    bool inside(qsizetype i) const { return i >= 0 && i < m_size; }

    // ASCII letters compare without regard to case, every other byte exactly.
    qsizetype FindTextNoCase(const char* pattern, qsizetype start) const
    {
        const qsizetype m = static_cast<qsizetype>(std::strlen(pattern));
        if (m == 0 || !inside(start))
            return -1;
        for (qsizetype i = start; i + m <= m_size; ++i) {
            qsizetype j = 0;
            while (j < m && lowerAscii(m_data[i + j]) == lowerAscii(pattern[j]))
                ++j;
            if (j == m)
                return i;
        }
        return -1;
    }

    qsizetype FindChar(char c, qsizetype start) const
    {
        if (!inside(start))
            return -1;
        const void* hit = std::memchr(m_data + start, c, static_cast<size_t>(m_size - start));
        return hit ? static_cast<const char*>(hit) - m_data : -1;
    }

    // The first byte outside quotes that satisfies the predicate; a quote hides
    // everything up to its partner, and an unclosed quote hides the rest.
    template <typename Pred>
    qsizetype findUnquoted(Pred wanted, qsizetype start) const
    {
        if (!inside(start))
            return -1;
        qsizetype i = start;
        while (i < m_size) {
            const char c = m_data[i];
            if (isQuote(c)) {
                const qsizetype close = FindChar(c, i + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
            } else if (wanted(c)) {
                return i;
            } else {
                ++i;
            }
        }
        return -1;
    }

    qsizetype FindCharUnquoted(char wanted, qsizetype start) const
    {
        return findUnquoted([wanted](char c) { return c == wanted; }, start);
    }

    qsizetype FindSpaceUnquoted(qsizetype start) const { return findUnquoted(isBlank, start); }

    qsizetype SkipBlanks(qsizetype start) const
    {
        if (!inside(start))
            return -1;
        for (qsizetype i = start; i < m_size; ++i)
            if (!isBlank(m_data[i]))
                return i;
        return -1;
    }

    qsizetype SkipBlanksBack(qsizetype index) const
    {
        if (!inside(index))
            return -1;
        for (qsizetype i = index; i >= 0; --i)
            if (!isBlank(m_data[i]))
                return i;
        return -1;
    }

private:
    const char* m_data;
    qsizetype m_size;
};

// Cuts the content of one tag (the bytes between "<" and ">", starting at `base`
// in the buffer) into its name and attributes.
THTMLTag splitTag(const QByteArray* memory, qsizetype base, qsizetype n, const TOnHTMLParseError& onError)
{
    const Bytes c(memory->constData() + base, n);
    auto item = [&](qsizetype from, qsizetype length) {
        return THTMLItem(memory, base + from, length > 0 ? length : 0);
    };

    THTMLTag tag;
    tag.fRaw = item(0, n);
    const qsizetype p = c.FindSpaceUnquoted(0);
    if (p < 0) {
        tag.fName = item(0, n);
        return tag;
    }
    tag.fName = item(0, p);
    // Sitemap tags have one or two attributes: one allocation for most tags.
    tag.Params.reserve(2);

    QByteArray bracketedRaw; // made on the first report, shared by all of them
    // The walk below always continues along the same chain of unquoted bytes, so once
    // no blank is left outside quotes, none will be found on a later attribute either.
    // Remembering that keeps tags with many unquoted values linear.
    bool noBlankLeft = false;

    qsizetype cur = p;
    for (;;) {
        ++cur;
        const qsizetype k = c.SkipBlanks(cur);
        if (k < 0)
            break;
        const qsizetype eq = c.FindCharUnquoted('=', k);
        if (eq < 0) {
            // Everything after the last value is one key without value, blanks included.
            const qsizetype e = c.SkipBlanksBack(n - 1);
            if (e >= k) {
                THTMLParam param;
                param.fKey = item(k, e - k + 1);
                param.fRaw = item(cur, n - cur);
                tag.Params.push_back(param);
            }
            break;
        }
        qsizetype v = c.SkipBlanks(eq + 1);
        if (v < 0)
            v = n;
        qsizetype t = noBlankLeft ? -1 : c.FindSpaceUnquoted(v);
        if (t < 0) {
            noBlankLeft = true;
            // Without a blank, an unquoted value stops at "/" (as in <br clear=all/>).
            t = c.FindCharUnquoted('/', v);
            if (t < 0)
                t = n;
        }
        const qsizetype vs = (v < n && isQuote(c.at(v))) ? v + 1 : v;
        const qsizetype ve = isQuote(c.at(t - 1)) ? t - 2 : t - 1;
        const qsizetype e = c.SkipBlanksBack(eq - 1);
        if (e >= k) {
            THTMLParam param;
            param.fKey = item(k, e - k + 1);
            param.fValue = item(vs, ve - vs + 1);
            // When the value runs to the end of the content, Raw takes in the ">".
            param.fRaw = item(cur, t - cur + 1);
            tag.Params.push_back(param);
        } else if (onError) {
            if (bracketedRaw.isEmpty())
                bracketedRaw = '<' + tag.Raw() + '>';
            onError(QByteArrayLiteral("Key not defined in tag"), bracketedRaw);
        }
        cur = t;
    }
    return tag;
}

} // namespace

QByteArray THTMLItem::Content() const
{
    return View().toByteArray();
}

QByteArrayView THTMLItem::View() const
{
    if (!fMemory || fPosition < 0 || fLength <= 0)
        return QByteArrayView();
    if (fPosition > fMemory->size() || fLength > fMemory->size() - fPosition)
        return QByteArrayView();
    return QByteArrayView(*fMemory).sliced(fPosition, fLength);
}

void THTMLParser::Execute()
{
    m_parsed.clear();
    LastTagName = RawTextTag::None;
    LTPos = 0;
    GTPos = 0;
    LastGTPos = -1;
    try {
        scan();
    } catch (const std::exception&) {
        // Out of memory or a throwing callback: keep the items made so far.
    }
}

void THTMLParser::Execute(const std::function<void(const THTMLParsedItem&)>& each)
{
    m_each = &each;
    Execute();
    m_each = nullptr;
}

void THTMLParser::add(THTMLParsedItem item)
{
    if (m_each)
        (*m_each)(item);
    else
        m_parsed.push_back(std::move(item));
}

void THTMLParser::report(const char* errorInfo, qsizetype from)
{
    if (fOnHTMLParseError)
        fOnHTMLParseError(QByteArray(errorInfo), Memory.mid(from));
}

void THTMLParser::scan()
{
    const Bytes buf(Memory.constData(), Memory.size());
    const qsizetype length = buf.size();
    if (length == 0)
        return;
    if (fCheckDeclaration && buf.FindTextNoCase("<html", 0) < 0 && buf.FindTextNoCase("<script", 0) < 0
        && buf.FindTextNoCase("<body", 0) < 0) {
        add(THTMLText(&Memory, 0, length));
        return;
    }

    for (;;) {
        if (buf.at(LTPos) == '<') {
            if (buf.inside(LTPos + 1) && buf.at(LTPos + 1) == '%') {
                GTPos = buf.FindTextNoCase("%>", LTPos + 2);
                if (GTPos >= 0)
                    GTPos += 1;
            } else if (buf.inside(LTPos + 3) && buf.at(LTPos + 1) == '!' && buf.at(LTPos + 2) == '-'
                       && buf.at(LTPos + 3) == '-') {
                GTPos = buf.FindTextNoCase("-->", LTPos + 2);
                if (GTPos >= 0)
                    GTPos += 2;
            } else {
                GTPos = buf.FindCharUnquoted('>', LTPos + 1);
            }
            if (GTPos < 0) {
                report("> not found", LTPos);
                return;
            }
            makeMarkupItem();
            LTPos = GTPos;
            LastGTPos = GTPos;
            continue;
        }

        // Script and style content is taken as text up to its end tag, "<" and all.
        if (LastTagName == RawTextTag::Script) {
            LTPos = buf.FindTextNoCase("</script", GTPos + 1);
            if (LTPos < 0) {
                report("</script> not match", GTPos + 1);
                return;
            }
        } else if (LastTagName == RawTextTag::Style) {
            LTPos = buf.FindTextNoCase("</style", GTPos + 1);
            if (LTPos < 0) {
                report("</style> not match", GTPos + 1);
                return;
            }
        } else {
            LTPos = buf.FindChar('<', GTPos + 1);
            if (LTPos < 0) {
                LTPos = length;
                makeTextItem();
                return;
            }
        }
        makeTextItem();
    }
}

void THTMLParser::makeTextItem()
{
    const qsizetype n = LTPos - LastGTPos - 1;
    if (n > 0)
        add(THTMLText(&Memory, LastGTPos + 1, n));
}

void THTMLParser::makeMarkupItem()
{
    const qsizetype n = GTPos - LTPos - 1;
    if (n <= 0)
        return;
    const char* d = Memory.constData();
    THTMLParsedItem item;
    try {
        if (d[LTPos + 1] == '%') {
            item = THTMLServerScript(&Memory, LTPos + 2, std::max<qsizetype>(n - 2, 0));
        } else if (n >= 3 && d[LTPos + 1] == '!' && d[LTPos + 2] == '-' && d[LTPos + 3] == '-') {
            item = THTMLComment(&Memory, LTPos + 4, std::max<qsizetype>(n - 5, 0));
        } else {
            THTMLTag tag = splitTag(&Memory, LTPos + 1, n, fOnHTMLParseError);
            const QByteArrayView name = tag.fName.View();
            LastTagName = name.compare("script", Qt::CaseInsensitive) == 0  ? RawTextTag::Script
                          : name.compare("style", Qt::CaseInsensitive) == 0 ? RawTextTag::Style
                                                                            : RawTextTag::None;
            item = std::move(tag);
        }
    } catch (const std::exception&) {
        // Only this item is lost; the scan goes on.
        return;
    }
    add(std::move(item));
}

} // namespace tarvel
