#include "chm/SitemapParser.h"

#include "chm/HTMLMiniParser.h"
#include "chm/SitemapText.h"
#include "util/CodePages.h"
#include "util/Paths.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace tarvel {

namespace {

// Index keywords below the top level carry their parent's text; a parent longer than
// this (no real index has one) is shortened there, so that thousands of children of
// one huge name cannot make the result quadratic in the sitemap's size.
constexpr qsizetype kMaxIndexParentChars = 1024;

// What one sitemap tag means to the readers.
enum class TagKind { Other, List, EndList, Object, EndObject, Param };

struct SitemapTag {
    TagKind kind = TagKind::Other;
    QByteArray paramName;  // for Param: the first attribute's value
    QByteArray paramValue; // for Param: the second attribute's value, whatever its key
};

bool sameNoCase(QByteArrayView a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A parameter is a PARAM tag with at least two attributes, the first one keyed NAME.
SitemapTag classify(const THTMLTag& tag)
{
    SitemapTag out;
    const QByteArrayView name = tag.fName.View();
    if (sameNoCase(name, "UL"))
        out.kind = TagKind::List;
    else if (sameNoCase(name, "/UL"))
        out.kind = TagKind::EndList;
    else if (sameNoCase(name, "OBJECT"))
        out.kind = TagKind::Object;
    else if (sameNoCase(name, "/OBJECT"))
        out.kind = TagKind::EndObject;
    else if (sameNoCase(name, "PARAM") && tag.Params.size() >= 2 && sameNoCase(tag.Params[0].fKey.View(), "NAME")) {
        out.kind = TagKind::Param;
        out.paramName = tag.Params[0].Value();
        out.paramValue = tag.Params[1].Value();
    }
    return out;
}

// Runs the tag scanner over a sitemap as its pieces come and calls visit for
// every tag. Item by item: neither the sitemap nor its items are ever held whole.
// stopped, when given, ends the reading at the next piece once it is true.
template <typename Visit>
SitemapReading forEachSitemapTag(const SitemapSource& sitemap, Visit visit, const bool* stopped = nullptr)
{
    THTMLParser scanner;
    const std::function<void(const THTMLParsedItem&)> each = [&visit](const THTMLParsedItem& item) {
        if (const auto* tag = std::get_if<THTMLTag>(&item))
            visit(classify(*tag));
    };
    SitemapReading reading;
    reading.readWhole = sitemap([&](const char* data, qint64 size) {
        // Pieces are a frame or a few hundred KiB: they fit a qsizetype.
        scanner.Feed(data, qsizetype(size), each);
        return !(stopped && *stopped);
    });
    scanner.Finish(each);
    reading.leftOutMarkup = scanner.LeftOutMarkup();
    return reading;
}

QByteArray replaceSlashes(QByteArray s)
{
    return s.replace('/', '\\');
}

// A target is percent-decoded twice, with character references decoded in
// between, which turn CR and LF into blanks. A CR or LF written as an escape
// names a character of a stored file name: it is escaped once more, so that the
// second decoding makes it.
QByteArray keepEscapedLineBreaks(const QByteArray& local)
{
    if (!local.contains('%'))
        return local;
    QByteArray out;
    out.reserve(local.size());
    for (qsizetype i = 0; i < local.size(); ++i) {
        out += local[i];
        if (local[i] == '%' && i + 2 < local.size() && local[i + 1] == '0'
            && (local[i + 2] == 'd' || local[i + 2] == 'D' || local[i + 2] == 'a' || local[i + 2] == 'A'))
            out += "25";
    }
    return out;
}

// The line format reserves TAB (fields) and CR/LF (lines); such characters inside a
// decoded field become blanks so that they cannot shift fields or split a line.
QByteArray flattenField(QByteArray field)
{
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return field;
}

QString flattenField(QString field)
{
    for (QChar& c : field)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return field;
}

class ContentsReader {
public:
    ContentsReader(ContentsEntries& list, const ContentsContext& context)
        : m_list(list), m_context(context), m_codec(context.codec)
    {
    }

    qint64 leftOut() const { return m_leftOut; }
    const bool* stopped() const { return &m_stopped; }

    void visit(const SitemapTag& tag)
    {
        if (m_stopped)
            return;
        switch (tag.kind) {
        case TagKind::List:
            ++m_depth;
            break;
        case TagKind::EndList:
            --m_depth;
            break;
        case TagKind::Object:
            m_name.clear();
            m_local.clear();
            m_imageNumber.clear();
            m_merge.clear();
            m_windowName.clear();
            m_pending = true;
            break;
        case TagKind::EndObject:
            // One entry per OBJECT: a stray end tag would repeat the previous entry.
            if (m_pending)
                produceEntry();
            m_pending = false;
            break;
        case TagKind::Param:
            setParam(tag.paramName, tag.paramValue);
            break;
        case TagKind::Other:
            break;
        }
    }

private:
    void setParam(const QByteArray& name, const QByteArray& value)
    {
        if (sameNoCase(name, "Name"))
            m_name = value;
        else if (sameNoCase(name, "Local"))
            m_local = value;
        else if (sameNoCase(name, "ImageNumber"))
            m_imageNumber = value;
        else if (sameNoCase(name, "Merge"))
            m_merge = value;
        else if (sameNoCase(name, "WindowName"))
            m_windowName = value;
    }

    // The depth of the current entry, counting the levels a merged file sits below.
    qint64 absoluteDepth() const { return qint64(m_context.level) + m_depth; }

    int indentation() const { return int(std::clamp<qint64>(absoluteDepth() - 1, 0, kMaxContentsIndent)); }

    // Percent escapes name bytes of the help file's code page; text without any
    // stays as it is, so that characters the code page lacks survive.
    static QString percentDecoded(const QString& text, const HelpCodec& codec)
    {
        if (!text.contains(u'%'))
            return text;
        return codec.text(DecodePercentEscapes(codec.bytes(text)));
    }

    // Character references, then percent escapes.
    static QString fullyDecoded(const QString& text, const HelpCodec& codec)
    {
        return flattenField(decodedTarget(text, codec));
    }
    QString fullyDecoded(const QString& text) const { return fullyDecoded(text, m_codec); }
    // A target keeps its TABs, CRs and LFs: a stored name may hold them.
    static QString decodedTarget(const QString& text, const HelpCodec& codec)
    {
        return percentDecoded(DecodeEntities(text), codec);
    }

    void produceEntry()
    {
        if (m_merge.isEmpty() && m_name.isEmpty())
            return;
        if (m_context.mayGoOn && !m_context.mayGoOn()) {
            m_stopped = true;
            return;
        }
        // Past the bound nothing more is made, and no merged help file is opened.
        if (m_context.maxEntries >= 0 && qint64(m_list.size()) >= m_context.maxEntries) {
            ++m_leftOut;
            return;
        }
        if (!m_merge.isEmpty())
            produceMergeEntry();
        else
            produceTopicEntry();
    }

    void produceMergeEntry()
    {
        // "other.chm::/contents.hhc": a help file, then a sitemap inside it.
        const qsizetype separator = m_merge.indexOf("::");
        if (separator < 0)
            return;
        // The character after "::" is taken as the root separator and dropped.
        const QByteArray inner = replaceSlashes(m_merge).mid(separator + 3);
        QString chm = m_codec.text(m_merge.left(separator));
        if (!chm.isEmpty()) {
            // Help files written on Windows separate folders with "\".
            chm.replace(u'\\', u'/');
            chm = ExpandRelativeToFile(m_context.chmFile, chm);
        }

        if (m_context.includeMerged && m_context.loadMerged && !chm.isEmpty()) {
            // The merged file's entries take the merge entry's place: its first
            // level stands where the merge entry would.
            const int level = int(std::clamp<qint64>(absoluteDepth() - 1, -kMaxContentsIndent, kMaxContentsIndent));
            if (m_context.loadMerged(chm, inner, level, m_list))
                return;
        }

        QString name;
        if (!m_name.isEmpty())
            name = m_codec.text(m_name);
        else if (!chm.isEmpty())
            name = chm;
        else
            name = QStringLiteral("unknown");
        ContentsEntry entry;
        entry.level = indentation();
        entry.name = fullyDecoded(name);
        entry.local = fullyDecoded(chm);
        entry.imageNumber = "0";
        entry.type = kContentsMergedHelp;
        m_list.push_back(std::move(entry));
    }

    void produceTopicEntry()
    {
        QByteArray target = m_local;
        // Web addresses keep their "/"; paths inside help files use "\".
        if (!target.isEmpty() && LowerAscii(target.left(5)) != "http:")
            target = DecodePercentEscapes(replaceSlashes(keepEscapedLineBreaks(target)));
        int type = kContentsHeading;
        if (target.contains("::\\"))
            type = kContentsOtherHelp;
        else if (LowerAscii(target.left(4)) == "http")
            type = kContentsWebAddress;
        else if (!target.isEmpty())
            type = kContentsTopic;

        ContentsEntry entry;
        entry.level = indentation();
        entry.name = flattenField(DecodeEntities(m_codec.text(m_name)));
        QString prefix;
        if (type == kContentsTopic && !m_context.prefix.isEmpty())
            prefix = m_context.prefix + QStringLiteral("::\\");
        entry.local = prefix + decodedTarget(m_codec.text(target), m_codec);
        if (type == kContentsTopic && m_codec.codePage() != kCodePageUtf8) {
            const QString utf8 = Utf8Reading(target);
            if (!utf8.isNull())
                entry.localUtf8 = prefix + decodedTarget(utf8, HelpCodec(kCodePageUtf8));
        }
        entry.windowName = flattenField(m_windowName);
        entry.imageNumber = flattenField(m_imageNumber);
        entry.type = type;
        entry.localBytes = m_local;
        m_list.push_back(std::move(entry));
    }

    ContentsEntries& m_list;
    const ContentsContext& m_context;
    const HelpCodec m_codec;
    qint64 m_depth = 0;
    QByteArray m_name;
    QByteArray m_local;
    QByteArray m_imageNumber;
    QByteArray m_merge;
    QByteArray m_windowName;
    // Parameters seen before the first OBJECT also make an entry.
    bool m_pending = true;
    qint64 m_leftOut = 0;
    bool m_stopped = false; // the run may not go on: the rest is not read
};

class IndexReader {
public:
    // expectedEntries: about how many keywords and targets the sitemap has, so
    // that the lookups are made large enough once.
    // maxKeywords: how many more keywords may be filed (-1: any number).
    IndexReader(TIndexList& list, const HelpCodec& codec, qsizetype expectedEntries, qint64 maxKeywords)
        : m_list(list), m_codec(codec), m_maxKeywords(maxKeywords)
    {
        m_targetIndex.reserve(m_list.Count() + expectedEntries);
        m_keywordIds.reserve(expectedEntries);
        m_filed.reserve(expectedEntries);
        // Targets already in the list (from another index file) are extended, not repeated.
        for (int i = 0; i < m_list.Count(); ++i) {
            const QByteArray key = IndexTargetKey(m_list[i]);
            if (!m_targetIndex.contains(key))
                m_targetIndex.insert(key, i);
        }
    }

    void visit(const SitemapTag& tag)
    {
        switch (tag.kind) {
        case TagKind::List:
            ++m_depth;
            break;
        case TagKind::EndList:
            --m_depth;
            break;
        case TagKind::Object:
            if (m_depth <= 1)
                setParent(QByteArray());
            setName(QByteArray());
            break;
        case TagKind::EndObject:
            setName(QByteArray());
            break;
        case TagKind::Param:
            if (sameNoCase(tag.paramName, "Name")) {
                // Later Name parameters of an entry are the titles of its topics.
                if (m_name.isEmpty()) {
                    setName(m_codec.bytes(DecodeEntities(m_codec.text(tag.paramValue))));
                    if (m_depth <= 1)
                        setParent(m_name);
                }
            } else if (sameNoCase(tag.paramName, "Local")) {
                AddIndexKeyword(tag.paramValue);
            }
            break;
        case TagKind::Other:
            break;
        }
    }

private:
    void setName(const QByteArray& name)
    {
        m_name = name;
        m_nameId.reset();
        m_sameAsParent.reset();
        m_nameHasTab = name.contains('\t');
    }

    void setParent(const QByteArray& parent)
    {
        m_parent = parent;
        m_sameAsParent.reset();
    }

    // Files the current keyword under one target.
    void AddIndexKeyword(const QByteArray& local)
    {
        if (local.isEmpty())
            return;
        QByteArray target = DecodePercentEscapes(replaceSlashes(local));
        if (target.startsWith(".\\"))
            target.remove(0, 2);
        if (target.startsWith('\\'))
            target.remove(0, 1);
        if (m_name.isEmpty() || target.isEmpty())
            return;

        // A second-level keyword is stored under its top-level one; the composed name
        // stays for the entry's further targets.
        if (m_depth > 1 && !m_nameHasTab && !m_parent.isEmpty() && !sameAsParent())
            setName(composedParent() + '\t' + m_name);

        // Past the bound a keyword is counted, and neither it nor a new target is kept.
        if (m_maxKeywords >= 0 && m_keywordsFiled >= m_maxKeywords) {
            ++m_leftOut;
            return;
        }
        const int targetIndex = findOrAddTarget(target);
        fileExistingKeywords(targetIndex);
        const int id = nameId();
        if (!alreadyFiled(targetIndex, id)) {
            m_list.Objects(targetIndex).Add(m_name);
            ++m_keywordsFiled;
        }
    }

public:
    qint64 leftOut() const { return m_leftOut; }

private:
    bool sameAsParent()
    {
        if (!m_sameAsParent)
            m_sameAsParent = compareNoCase(m_codec.text(m_parent), m_codec.text(m_name)) == 0;
        return *m_sameAsParent;
    }

    QByteArray composedParent() const
    {
        if (m_parent.size() <= kMaxIndexParentChars)
            return m_parent;
        return m_codec.bytes(m_codec.text(m_parent).left(kMaxIndexParentChars));
    }

    // Keywords are one only when their text is the same: "-a" and "-A" are two
    // command-line options.
    int internKeyword(const QByteArray& keyword)
    {
        const auto it = m_keywordIds.constFind(keyword);
        if (it != m_keywordIds.constEnd())
            return *it;
        const int id = int(m_keywordIds.size());
        m_keywordIds.insert(keyword, id);
        return id;
    }

    int nameId()
    {
        if (!m_nameId)
            m_nameId = internKeyword(m_name);
        return *m_nameId;
    }

    int findOrAddTarget(const QByteArray& target)
    {
        const QByteArray key = IndexTargetKey(target);
        const auto it = m_targetIndex.constFind(key);
        if (it != m_targetIndex.constEnd())
            return *it;
        const int index = m_list.AddObject(target, TAnsiStringList());
        m_targetIndex.insert(key, index);
        return index;
    }

    // False the first time for a pair of target and keyword, true after.
    bool alreadyFiled(int targetIndex, int keywordId)
    {
        const quint64 pair = (quint64(quint32(targetIndex)) << 32) | quint32(keywordId);
        const qsizetype before = m_filed.size();
        m_filed.insert(pair);
        return m_filed.size() == before;
    }

    // The keywords a target has from another index file count as filed; taken
    // from its list when the target is first met.
    void fileExistingKeywords(int targetIndex)
    {
        if (targetIndex < int(m_targetMet.size()) && m_targetMet[targetIndex])
            return;
        if (targetIndex >= int(m_targetMet.size()))
            m_targetMet.resize(targetIndex + 1, false);
        m_targetMet[targetIndex] = true;
        const TAnsiStringList& keywords = m_list.Objects(targetIndex);
        for (int i = 0; i < keywords.Count(); ++i)
            alreadyFiled(targetIndex, internKeyword(keywords[i]));
    }

    TIndexList& m_list;
    const HelpCodec m_codec;
    qint64 m_depth = 0;
    QByteArray m_parent; // entity-decoded
    QByteArray m_name;   // entity-decoded, possibly already composed with the parent
    bool m_nameHasTab = false;
    std::optional<bool> m_sameAsParent;
    std::optional<int> m_nameId;
    // Lookups by target key and by exact keyword, so that large indexes stay linear.
    QHash<QByteArray, int> m_targetIndex;
    QHash<QByteArray, int> m_keywordIds;
    // Pairs of target and keyword id already filed, and the targets met so far.
    QSet<quint64> m_filed;
    std::vector<bool> m_targetMet;
    const qint64 m_maxKeywords;
    qint64 m_keywordsFiled = 0;
    qint64 m_leftOut = 0; // keyword/target pairs met past the bound
};

} // namespace

QByteArray IndexTargetKey(const QByteArray& target)
{
    const qsizetype hash = target.indexOf('#');
    return hash < 0 ? LowerAscii(target) : LowerAscii(target.left(hash)) + target.mid(hash);
}

QString IndexTargetKey(const QString& target)
{
    const qsizetype hash = target.indexOf(u'#');
    return hash < 0 ? LowerAscii(target) : LowerAscii(target.left(hash)) + target.mid(hash);
}

SitemapSource SitemapBytes(const QByteArray& sitemap)
{
    return
        [sitemap](const SitemapSink& sink) { return sitemap.isEmpty() || sink(sitemap.constData(), sitemap.size()); };
}

SitemapReading ParseContents(const SitemapSource& sitemap, ContentsEntries& list, const ContentsContext& context)
{
    SitemapReading reading;
    try {
        ContentsReader reader(list, context);
        reading = forEachSitemapTag(
            sitemap, [&reader](const SitemapTag& tag) { reader.visit(tag); }, reader.stopped());
        reading.leftOutEntries = reader.leftOut();
    } catch (const std::exception&) {
        // The lines made so far stay.
    }
    return reading;
}

void ParseContents(const QByteArray& sitemap, ContentsEntries& list, const ContentsContext& context)
{
    ParseContents(SitemapBytes(sitemap), list, context);
}

QByteArray FormatContentsLine(const ContentsEntry& entry, const HelpCodec& codec)
{
    QByteArray line(entry.level, '\t');
    line += codec.bytes(entry.name);
    line += '\t';
    line += flattenField(codec.bytes(entry.local));
    if (!entry.windowName.isEmpty()) {
        line += '>';
        line += entry.windowName;
    }
    line += '\t';
    line += entry.imageNumber;
    line += '\t';
    line += QByteArray::number(entry.type);
    return line;
}

SitemapReading ParseIndex(const SitemapSource& sitemap, TIndexList& list, const HelpCodec& codec, qint64 size,
                          qint64 maxKeywords)
{
    SitemapReading reading;
    try {
        // An index entry takes a hundred bytes or more of its sitemap.
        qint64 expected = std::min<qint64>(size / 128, 1 << 20);
        if (maxKeywords >= 0)
            expected = std::min(expected, maxKeywords);
        IndexReader reader(list, codec, qsizetype(expected), maxKeywords);
        reading = forEachSitemapTag(sitemap, [&reader](const SitemapTag& tag) { reader.visit(tag); });
        reading.leftOutEntries = reader.leftOut();
    } catch (const std::exception&) {
        // The targets filed so far stay.
    }
    return reading;
}

void ParseIndex(const QByteArray& sitemap, TIndexList& list, const HelpCodec& codec)
{
    ParseIndex(SitemapBytes(sitemap), list, codec, sitemap.size(), -1);
}

} // namespace tarvel
