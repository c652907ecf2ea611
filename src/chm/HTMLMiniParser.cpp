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

void THTMLParser::Feed(const char* data, qsizetype size, const std::function<void(const THTMLParsedItem&)>& each)
{
    if (m_stopped || size <= 0)
        return;
    // With nothing held, the piece is scanned where it lies, and only what is
    // left unscanned is copied.
    const bool inPlace = Memory.isEmpty();
    if (inPlace)
        Memory = QByteArray::fromRawData(data, size);
    else
        Memory.append(data, size);
    // Nothing of a long markup item is held but the few bytes its end may start with.
    const bool scan = m_skip == Skip::None || skipLongMarkup();
    // An unfinished markup item is looked at again once as many bytes have come
    // as it already holds: each byte is scanned a bounded number of times.
    if (scan && Memory.size() >= m_retryAt) {
        m_each = &each;
        try {
            scanPieces(false);
        } catch (const std::exception&) {
            m_stopped = true; // out of memory or a throwing callback: the items so far stay
        }
        m_each = nullptr;
    }
    if (!inPlace)
        Memory.remove(0, m_pos);
    else
        Memory = QByteArray(Memory.constData() + m_pos, Memory.size() - m_pos);
    m_retryAt = m_retryAt > 0 ? m_retryAt - m_pos : 0;
    m_pos = 0;
}

void THTMLParser::Finish(const std::function<void(const THTMLParsedItem&)>& each)
{
    if (!m_stopped) {
        m_each = &each;
        try {
            if (m_skip != Skip::None) {
                // The long item never ended: like a tag without ">", it ends the document.
                ++m_leftOut;
                report("> not found", 0);
            } else {
                scanPieces(true);
            }
        } catch (const std::exception&) {
        }
        m_each = nullptr;
    }
    Memory.clear();
    m_pos = 0;
    m_rawText = false;
    LastTagName = RawTextTag::None;
    m_stopped = false;
    m_retryAt = 0;
    m_skip = Skip::None;
}

qsizetype THTMLParser::markupEnd() const
{
    const Bytes buf(Memory.constData(), Memory.size());
    const qsizetype lt = m_pos;
    qsizetype end = -1;
    if (buf.inside(lt + 1) && buf.at(lt + 1) == '%') {
        end = buf.FindTextNoCase("%>", lt + 2);
        if (end >= 0)
            end += 1;
    } else if (buf.inside(lt + 3) && buf.at(lt + 1) == '!' && buf.at(lt + 2) == '-' && buf.at(lt + 3) == '-') {
        end = buf.FindTextNoCase("-->", lt + 2);
        if (end >= 0)
            end += 2;
    } else {
        end = buf.FindCharUnquoted('>', lt + 1);
    }
    return end;
}

bool THTMLParser::skipLongMarkup()
{
    const char* d = Memory.constData();
    const qsizetype n = Memory.size();
    // Past the end: the bytes after it are the next to scan.
    const auto endAfter = [&](qsizetype end) {
        Memory.remove(0, end + 1);
        m_skip = Skip::None;
        m_skipQuote = 0;
        ++m_leftOut;
        return true;
    };
    switch (m_skip) {
    case Skip::Comment:
    case Skip::ServerScript: {
        const char* marker = m_skip == Skip::Comment ? "-->" : "%>";
        const qsizetype found = Bytes(d, n).FindTextNoCase(marker, 0);
        if (found >= 0)
            return endAfter(found + qsizetype(std::strlen(marker)) - 1);
        const qsizetype keep = std::min<qsizetype>(n, qsizetype(std::strlen(marker)) - 1);
        Memory.remove(0, n - keep);
        return false;
    }
    case Skip::Tag:
        // As FindCharUnquoted walks: a quote hides everything up to its partner.
        for (qsizetype i = 0; i < n; ++i) {
            const char c = d[i];
            if (m_skipQuote != 0) {
                if (c == m_skipQuote)
                    m_skipQuote = 0;
            } else if (isQuote(c)) {
                m_skipQuote = c;
            } else if (c == '>') {
                return endAfter(i);
            }
        }
        Memory.clear();
        return false;
    case Skip::None:
        break;
    }
    return true;
}

void THTMLParser::scanPieces(bool atEnd)
{
    m_retryAt = 0;
    while (m_pos < Memory.size() && !m_stopped) {
        const qsizetype length = Memory.size();
        const Bytes buf(Memory.constData(), length);
        if (m_rawText) {
            // Script and style content runs to its end tag, "<" and all.
            const char* endTag = LastTagName == RawTextTag::Script ? "</script" : "</style";
            const qsizetype lt = buf.FindTextNoCase(endTag, m_pos);
            if (lt < 0) {
                if (atEnd) {
                    report(LastTagName == RawTextTag::Script ? "</script> not match" : "</style> not match", m_pos);
                    m_stopped = true;
                    return;
                }
                // What may be the start of a split end tag waits for the next piece.
                const qsizetype safe = length - qsizetype(std::strlen(endTag)) + 1;
                if (safe > m_pos) {
                    add(THTMLText(&Memory, m_pos, safe - m_pos));
                    m_pos = safe;
                }
                return;
            }
            if (lt > m_pos)
                add(THTMLText(&Memory, m_pos, lt - m_pos));
            m_pos = lt;
            m_rawText = false; // the end tag is markup, made next
            continue;
        }
        if (buf.at(m_pos) != '<') {
            const qsizetype lt = buf.FindChar('<', m_pos);
            const qsizetype end = lt < 0 ? length : lt;
            add(THTMLText(&Memory, m_pos, end - m_pos));
            m_pos = end;
            continue;
        }
        // "<", "<!" and "<!-" may begin a comment or a server script: wait for the
        // bytes that tell.
        if (!atEnd && length - m_pos < 4)
            return;
        const qsizetype end = markupEnd();
        if (end >= 0 && end - m_pos + 1 <= kMaxPieceMarkup) {
            LTPos = m_pos;
            GTPos = end;
            makeMarkupItem();
            // Only a script or style tag leaves this set.
            m_rawText = LastTagName != RawTextTag::None;
            m_pos = end + 1;
            continue;
        }
        if (end >= 0) {
            ++m_leftOut; // held whole (one large piece), but too long all the same
            m_pos = end + 1;
            continue;
        }
        if (atEnd) {
            if (length - m_pos > kMaxPieceMarkup)
                ++m_leftOut;
            report("> not found", m_pos);
            m_stopped = true;
            return;
        }
        if (length - m_pos <= kMaxPieceMarkup) {
            m_retryAt = length + std::max<qsizetype>(length - m_pos, 4096);
            return;
        }
        // Too long to hold: from now on its bytes go as they come, up to its end,
        // where the scan goes on.
        const char* d = Memory.constData() + m_pos;
        m_skip = d[1] == '%'                                   ? Skip::ServerScript
                 : (d[1] == '!' && d[2] == '-' && d[3] == '-') ? Skip::Comment
                                                               : Skip::Tag;
        m_skipQuote = 0;
        // Where the end is first looked for, as markupEnd looks.
        Memory.remove(0, m_pos + (m_skip == Skip::Tag ? 1 : 2));
        m_pos = 0;
        if (!skipLongMarkup())
            return;
    }
    // A script or style tag at the very end: its end tag is missing all the same.
    if (atEnd && m_rawText && !m_stopped) {
        report(LastTagName == RawTextTag::Script ? "</script> not match" : "</style> not match", m_pos);
        m_stopped = true;
    }
}

} // namespace tarvel
