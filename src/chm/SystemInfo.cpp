/*
 * Parses the "#SYSTEM" record stream and the "#WINDOWS" table of a help file. ReadSystemRecords
 * walks code/length records with a bounds-checked ByteReader. It stores the string records and
 * locale flags it knows, and it stops at a code 0 record or at the first record that runs past the
 * end. ReadWindowDefinitions clears the list and reads fixed-size entries whose string fields are
 * offsets into "#STRINGS", drawn through one PoolStrings so that their total is bounded.
 * Afterwards it turns the pool's counters and the window limit into notes.
 */
#include "chm/SystemInfo.h"

#include "chm/StringAt.h"

namespace tarvel {

namespace {

// Sequential little-endian reads that report running past the end.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes) : m_bytes(bytes) {}

    qint64 pos() const { return m_pos; }
    qint64 size() const { return m_bytes.size(); }
    bool atEnd() const { return m_pos >= size(); }

    // The position advances only when the whole value fitted, so a failed read leaves it where it
    // was.
    bool u16(quint16& v) { return ReadUInt16At(m_bytes, m_pos, v) && skip(2); }
    bool u32(quint32& v) { return ReadUInt32At(m_bytes, m_pos, v) && skip(4); }
    bool skip(qint64 n)
    {
        // Written as a subtraction so that a large n cannot overflow; on failure the position
        // stays unchanged.
        if (size() - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }
    // A 16-bit length and that many bytes, zero bytes removed; empty at the end.
    bool recordString(QByteArray& s)
    {
        s.clear();
        // A record code with nothing after it counts as an empty string, not as an error.
        if (atEnd())
            return true;
        quint16 n = 0;
        if (!u16(n) || size() - m_pos < n)
            return false;
        s = m_bytes.mid(m_pos, n);
        // Zero bytes are removed anywhere in the value, so a string stored with its terminator
        // comes out without it.
        s.replace('\0', QByteArray());
        m_pos += n;
        return true;
    }

private:
    const QByteArray& m_bytes;
    qint64 m_pos = 0;
};

// True when it stopped at kMaxWindowDefinitions with definitions left.
bool readWindows(const QByteArray& windows, PoolStrings& pool, const QString& mainWindow, const HelpCodec& codec,
                 QByteArray& baseHHC, QByteArray& baseHHK, TWindowList& out)
{
    constexpr qint64 kEntrySize = 196;
    constexpr qint64 kFieldsEnd = 172; // the last field read ends here
    qint32 count = 0;
    // Data of one byte or less has no usable count and gives no windows.
    if (windows.size() <= 1 || !ReadInt32At(windows, 0, count))
        return false;
    for (qint64 i = 0; i < count; ++i) {
        // Entries follow an 8-byte header, 196 bytes apart: entry 2 starts at 8 + 392 = 400.
        const qint64 entry = 8 + kEntrySize * i;
        // Only the first 172 bytes of an entry are read, so the last entry may be shorter than 196
        // bytes; an entry shorter than 172 bytes ends the reading and keeps the windows listed so
        // far.
        if (windows.size() - entry < kFieldsEnd)
            return false;
        // The limit is checked before an entry is read, so returning true means at least one more
        // definition was present.
        if (out.Count() >= kMaxWindowDefinitions)
            return true;
        const auto field = [&](qint64 offset) {
            quint32 v = 0;
            ReadUInt32At(windows, entry + offset, v); // inside the entry, checked above
            return v;
        };
        bool ok = true;
        const auto stringField = [&](qint64 offset) {
            bool fine = true;
            // The offset is taken as signed 32-bit, so a field of 0x80000000 or above turns
            // negative, and the pool reports a fault through ok.
            const QByteArray s = pool.at(static_cast<qint32>(field(offset)), &fine);
            ok = ok && fine;
            return s;
        };

        QString name = codec.text(stringField(8));
        // A faulty name offset ends the reading, while an empty name only skips this entry.
        if (!ok)
            return false;
        if (name.isEmpty())
            continue;

        TZvHelpWindow w;
        w.setCaption(stringField(20));
        w.setHeaderColor(-1);
        w.setTextColor(0xFFFFFF);
        if (QString::compare(name, mainWindow, Qt::CaseInsensitive) == 0) {
            if (baseHHC.isEmpty())
                baseHHC = stringField(96);
            if (baseHHK.isEmpty())
                baseHHK = stringField(100);
            name = QStringLiteral("Main");
            w.setHeaderColor(0xCC9C64);
        }
        const qint32 left = static_cast<qint32>(field(32));
        const qint32 top = static_cast<qint32>(field(36));
        const qint32 right = static_cast<qint32>(field(40));
        const qint32 bottom = static_cast<qint32>(field(44));
        w.setLeft(left);
        w.setTop(top);
        // A right or bottom of zero or less leaves the size unset as -1; left 10 and right 610
        // give a width of 600.
        w.setWidth(right > 0 ? right - left : -1);
        w.setHeight(bottom > 0 ? bottom - top : -1);

        qint32 navWidth = static_cast<qint32>(field(76));
        qint32 buttons = static_cast<qint32>(field(112));
        // The main window without a navigation width, and any window without buttons, get a
        // navigation width of 200 and a default button set.
        if ((QString::compare(name, QStringLiteral("Main"), Qt::CaseInsensitive) == 0 && navWidth == 0)
            || buttons == 0) {
            navWidth = 200;
            buttons = 0x304E;
        }
        w.setCHMHasNavigation(navWidth > 0);
        w.setCHMHasSearch(w.CHMHasNavigation());
        w.setCHMHasFavorite(w.CHMHasNavigation());
        w.setCHMSaveRegistry(true);
        w.setCHMButtons(buttons);
        w.setCHMNavPanelWidth(navWidth);
        w.setCHMHomeLink(stringField(108));
        w.setCHMJump1Caption(stringField(156));
        w.setCHMJump1Link(stringField(164));
        w.setCHMJump2Caption(stringField(160));
        w.setCHMJump2Link(stringField(168));
        // A faulty string offset, or a budget that ran out during this entry, leaves the entry out
        // and ends the reading.
        if (!ok || pool.spent())
            return false;
        out.AddObject(name, std::move(w));
    }
    // All count entries were read, so nothing was left out past the limit.
    return false;
}

} // namespace

void ReadSystemRecords(const QByteArray& system, SystemRecords& r)
{
    ByteReader in(system);
    // The first 4 bytes are skipped; shorter data gives no records.
    if (!in.skip(4))
        return;
    while (!in.atEnd()) {
        quint16 code = 0;
        if (!in.u16(code))
            return;
        QByteArray s;
        switch (code) {
        case 4: {
            // Older help compilers write a shorter locale record (28 bytes rather
            // than 36): take the fields its length covers and go on after it, so
            // the records behind it stay in step.
            quint16 length = 0;
            if (!in.u16(length) || in.size() - in.pos() < length)
                return;
            const qint64 end = in.pos() + length;
            quint32 fields[5] = {};
            // Each of the five 32-bit fields is read only when it fits before the record's end,
            // and the rest stay zero; a 12-byte record fills lcid, dbcs and full-text search.
            for (quint32& field : fields)
                if (end - in.pos() >= 4)
                    in.u32(field);
            if (length >= 4) {
                r.hasLocale = true;
                r.lcid = fields[0];
            }
            r.dbcs = fields[1] != 0;
            r.fullTextSearch = fields[2] != 0;
            r.hasKLinks = fields[3] != 0;
            r.hasALinks = fields[4] != 0;
            // Skips the bytes the fields left unread, so that the next code is read at the
            // record's end.
            in.skip(end - in.pos());
            break;
        }
        case 10: {
            quint16 length = 0;
            // Code 10 records are passed over by their length; their contents are not kept.
            if (!in.u16(length) || !in.skip(length))
                return;
            break;
        }
        default:
            if (!in.recordString(s))
                return;
            switch (code) {
            case 0:
                r.baseHHC = s;
                break;
            case 1:
                r.baseHHK = s;
                break;
            case 2:
                r.defaultTopic = s;
                break;
            case 3:
                r.title = s;
                break;
            case 5:
                r.mainWindow = s;
                break;
            case 16:
                r.displayFont = s;
                break;
            default:
                break;
            }
        }
        // The code 0 value has already been stored when the reading stops here.
        if (code == 0)
            return;
    }
}

void ReadWindowDefinitions(const QByteArray& windows, const QByteArray& strings, const QString& mainWindow,
                           const HelpCodec& codec, QByteArray& baseHHC, QByteArray& baseHHK, TWindowList& out,
                           QStringList* notes)
{
    out.Clear();
    PoolStrings pool(strings);
    const bool tooMany = readWindows(windows, pool, mainWindow, codec, baseHHC, baseHHK, out);
    if (!notes)
        return;
    if (pool.cutStrings() > 0)
        *notes << QStringLiteral("%1 strings of the window definitions run on for more than %2 KiB in \"#STRINGS\": "
                                 "cut there")
                      .arg(pool.cutStrings())
                      .arg(kMaxPoolString / 1024);
    // When the budget ran out, that note already explains the missing windows, so the window-count
    // note appears only when the budget held.
    if (pool.spent())
        *notes << QStringLiteral("The window definitions take more than %1 MiB of strings from \"#STRINGS\": the "
                                 "windows after the first %2 are left out")
                      .arg(PoolStrings::kDefaultBudget / (1024 * 1024))
                      .arg(out.Count());
    else if (tooMany)
        *notes << QStringLiteral("\"#WINDOWS\" defines more than %1 windows: the rest are left out")
                      .arg(kMaxWindowDefinitions);
}

} // namespace tarvel
