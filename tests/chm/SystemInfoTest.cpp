/*
 * Builds the help file's system data and window definitions byte by byte, in little-endian order,
 * and checks what ReadSystemRecords and ReadWindowDefinitions make of them. System data is a
 * four-byte version followed by records, each a 16-bit code, a 16-bit length and that many bytes.
 * The tests check which fields each record fills, where reading stops, and how locale records of
 * several lengths are read. Window definitions are a count, an entry size of 196 and fixed-size
 * entries whose string fields are offsets into a separate string pool. Those tests check defaults,
 * the filling of sitemap names, and what survives broken data.
 */
#include "chm/SystemInfo.h"

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

// Two bytes, low byte first, as every 16-bit field of both formats is stored.
QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A record is code, data length and data. The length is truncated to 16 bits, so data over 65535
// bytes would claim a shorter length than it has.
QByteArray record(quint16 code, const QByteArray& data)
{
    return u16(code) + u16(static_cast<quint16>(data.size())) + data;
}

// Code 4 with an LCID, four 32-bit flags (1, 0, 1, 0) and 16 zero bytes: 4 + 16 + 16 = 36 bytes,
// the default length. A smaller length lets tests claim less data than is written.
QByteArray localeRecord(quint32 lcid, quint16 length = 36)
{
    return u16(4) + u16(length) + u32(lcid) + u32(1) + u32(0) + u32(1) + u32(0) + QByteArray(16, '\0');
}

// Starts from a default SystemRecords, so a field no record sets keeps its default.
SystemRecords read(const QByteArray& system)
{
    SystemRecords r;
    ReadSystemRecords(system, r);
    return r;
}

// Every system data block in these tests starts with this version word; records begin right after
// it.
const QByteArray kVersion = u32(3);

} // namespace

TEST(SystemRecords, RecordsFillTheirFieldsWithZeroBytesRemoved)
{
    // Record 2 carries a trailing zero byte and record 3 a zero inside the text. Both are removed,
    // giving "html\intro.htm" and "My Help". Records 10 and 6 fill none of the checked fields, and
    // the records after them are still read.
    const SystemRecords r =
        read(kVersion + record(2, QByteArray("html\\intro.htm\0", 15)) + record(3, QByteArray("My\0 Help", 8))
             + localeRecord(0x0804) + record(10, u32(0)) + record(5, "main") + record(16, "Tahoma,8,0")
             + record(6, "ignored") + record(1, "index.hhk"));
    EXPECT_EQ(r.defaultTopic, "html\\intro.htm");
    EXPECT_EQ(r.title, "My Help");
    EXPECT_TRUE(r.hasLocale);
    EXPECT_EQ(r.lcid, 0x0804u);
    // The locale's flags 1, 0, 1 map in order to dbcs, fullTextSearch and hasKLinks.
    EXPECT_TRUE(r.dbcs);
    EXPECT_FALSE(r.fullTextSearch);
    EXPECT_TRUE(r.hasKLinks);
    EXPECT_EQ(r.mainWindow, "main");
    EXPECT_EQ(r.displayFont, "Tahoma,8,0");
    EXPECT_EQ(r.baseHHK, "index.hhk");
}

TEST(SystemRecords, ReadingStopsWhereTheFileSaysOrBreaksOff)
{
    // Code 0 ends the reading: a title after it is never seen.
    SystemRecords r = read(kVersion + record(0, "toc.hhc") + record(3, "Late title"));
    EXPECT_EQ(r.baseHHC, "toc.hhc");
    EXPECT_TRUE(r.title.isEmpty());

    // A record longer than the rest of the file ends the reading as well.
    r = read(kVersion + record(3, "Kept") + u16(10) + u16(50) + u32(0) + record(2, "Lost"));
    EXPECT_EQ(r.title, "Kept");
    EXPECT_TRUE(r.defaultTopic.isEmpty());

    // A truncated record ends the reading and keeps what came before.
    QByteArray truncated = kVersion + record(3, "Kept") + u16(2) + u16(50) + "short";
    r = read(truncated);
    EXPECT_EQ(r.title, "Kept");
    EXPECT_TRUE(r.defaultTopic.isEmpty());
    EXPECT_FALSE(read(kVersion + record(3, "No locale")).hasLocale);
    // Two bytes cannot hold the four-byte version, so nothing is read.
    EXPECT_FALSE(read(QByteArray("\x03\0", 2)).hasLocale) << "shorter than its version";
}

TEST(SystemRecords, LocaleAndRecord10AreReadByTheirLength)
{
    // An older compiler's 28-byte locale record: LCID and four flags fit, the
    // eight bytes after them are skipped, and the records behind it stay in step.
    const QByteArray old28 = u16(4) + u16(28) + u32(0x0419) + u32(0) + u32(1) + u32(1) + u32(0) + QByteArray(8, '\x7f');
    struct Case {
        const char* what;
        QByteArray locale;
        bool hasLocale;
        quint32 lcid;
        bool fullTextSearch;
        bool hasKLinks;
    };
    const Case cases[] = {
        {"36 bytes, the usual length", localeRecord(0x0804), true, 0x0804, false, true},
        {"28 bytes, an older compiler", old28, true, 0x0419, true, true},
        {"8 bytes: LCID and one flag", u16(4) + u16(8) + u32(0x0407) + u32(1), true, 0x0407, false, false},
        {"2 bytes: no LCID fits", u16(4) + u16(2) + u16(0x0407), false, 0, false, false},
        {"0 bytes: nothing taken, nothing skipped", u16(4) + u16(0), false, 0, false, false},
    };
    for (const Case& c : cases) {
        // Records follow the locale record under test on both sides. If its length were misread,
        // the title, the 12-byte record 10 or the window name "main" would be lost or wrong.
        const SystemRecords r = read(kVersion + record(2, "Topic10.htm") + c.locale + record(3, "Title") + u16(10)
                                     + u16(12) + QByteArray(12, '\x03') + record(5, "main"));
        EXPECT_EQ(r.hasLocale, c.hasLocale) << c.what;
        EXPECT_EQ(r.lcid, c.lcid) << c.what;
        EXPECT_EQ(r.fullTextSearch, c.fullTextSearch) << c.what;
        EXPECT_EQ(r.hasKLinks, c.hasKLinks) << c.what;
        EXPECT_EQ(r.defaultTopic, "Topic10.htm") << c.what;
        EXPECT_EQ(r.title, "Title") << c.what;
        EXPECT_EQ(r.mainWindow, "main") << c.what;
    }
}

namespace {

// #STRINGS with the given strings; offsets[i] is where string i starts.
QByteArray strings(const QList<QByteArray>& items, QList<quint32>& offsets)
{
    // The pool starts with a zero byte, so offset 0 names an empty string and the first real
    // string sits at offset 1. For {"first", "second"} the offsets are 1 and 7.
    QByteArray s(1, '\0');
    for (const QByteArray& item : items) {
        offsets << static_cast<quint32>(s.size());
        s += item + '\0';
    }
    return s;
}

struct WindowEntry {
    // Offset 0 in a string field means an empty string. The defaults give a 100 by 200 window:
    // right 110 minus left 10, bottom 220 minus top 20.
    quint32 name = 0, caption = 0, hhc = 0, hhk = 0, home = 0;
    qint32 left = 10, top = 20, right = 110, bottom = 220, navWidth = 300, buttons = 0x1;
};

QByteArray windowsFile(const QList<WindowEntry>& entries)
{
    // Header: entry count, then the size of one entry, written as 196 to match the fixed entry
    // size below.
    QByteArray w = u32(static_cast<quint32>(entries.size())) + u32(196);
    for (const WindowEntry& e : entries) {
        QByteArray entry(196, '\0');
        // Writes a little-endian 32-bit value at a byte offset inside the entry. Signed fields are
        // cast to their unsigned bit pattern.
        const auto put = [&](int offset, quint32 v) { qToLittleEndian(v, entry.data() + offset); };
        put(8, e.name);
        put(20, e.caption);
        put(32, static_cast<quint32>(e.left));
        put(36, static_cast<quint32>(e.top));
        put(40, static_cast<quint32>(e.right));
        put(44, static_cast<quint32>(e.bottom));
        put(76, static_cast<quint32>(e.navWidth));
        put(96, e.hhc);
        put(100, e.hhk);
        put(108, e.home);
        put(112, static_cast<quint32>(e.buttons));
        w += entry;
    }
    return w;
}

// A default HelpCodec, which the contents tests show reads bytes as Latin-1.
const HelpCodec latin1;

} // namespace

TEST(WindowDefinitions, MainWindowFillsMissingSitemapsAndGetsDefaults)
{
    QList<quint32> at;
    // The last item is an empty string, so the offset at[6] names nothing.
    const QByteArray pool = strings({"MAIN", "Sample Help", "win.hhc", "win.hhk", "home.htm", "popup", ""}, at);
    WindowEntry main;
    main.name = at[0];
    main.caption = at[1];
    main.hhc = at[2];
    main.hhk = at[3];
    main.home = at[4];
    // Width 0 on the main window tests the default navigation width.
    main.navWidth = 0;
    WindowEntry popup;
    popup.name = at[5];
    popup.right = 0;
    popup.buttons = 0;
    popup.navWidth = 500;
    WindowEntry unnamed;
    unnamed.name = at[6];

    // baseHHC is already set, as from the system data, while baseHHK is empty. Only the empty one
    // is filled from the window.
    QByteArray baseHHC = "system.hhc", baseHHK;
    TWindowList list;
    ReadWindowDefinitions(windowsFile({main, popup, unnamed}), pool, QStringLiteral("main"), latin1, baseHHC, baseHHK,
                          list);
    ASSERT_EQ(list.Count(), 2) << "a window without a name is skipped";
    EXPECT_EQ(baseHHC, "system.hhc") << "the system data's name comes first";
    EXPECT_EQ(baseHHK, "win.hhk");

    // The stored name "MAIN" matches the main window name "main" without regard to case and is
    // listed as "Main".
    EXPECT_EQ(list[0], u"Main");
    const TZvHelpWindow& m = list.Objects(0);
    EXPECT_EQ(m.Caption(), "Sample Help");
    EXPECT_EQ(m.HeaderColor(), 0xCC9C64);
    EXPECT_EQ(m.TextColor(), 0xFFFFFF);
    // Width and height come from the edges: 110 - 10 = 100 and 220 - 20 = 200.
    EXPECT_EQ(m.Width(), 100);
    EXPECT_EQ(m.Height(), 200);
    EXPECT_EQ(m.CHMNavPanelWidth(), 200) << "the main window without a navigation width gets 200";
    EXPECT_EQ(m.CHMButtons(), 0x304E);
    EXPECT_TRUE(m.CHMHasSearch());
    EXPECT_EQ(m.CHMHomeLink(), "home.htm");
    EXPECT_EQ(m.Items.IndexOfName("CHMJump1Caption"), -1) << "empty strings add no line";

    EXPECT_EQ(list[1], u"popup");
    const TZvHelpWindow& p = list.Objects(1);
    EXPECT_EQ(p.HeaderColor(), -1);
    // A right edge of 0 gives no width, reported as -1.
    EXPECT_EQ(p.Width(), -1) << "right edge 0";
    EXPECT_EQ(p.CHMButtons(), 0x304E) << "toolbar flags 0 get the default buttons";
    EXPECT_EQ(p.CHMNavPanelWidth(), 200) << "and the default width, also when a wider one was stored";
}

TEST(WindowDefinitions, BrokenDataKeepsTheWindowsReadBefore)
{
    QList<quint32> at;
    const QByteArray pool = strings({"first", "second"}, at);
    WindowEntry a, b, c;
    a.name = at[0];
    b.name = at[1];
    // The offset reads as negative when taken as signed. Reading stops at window b, so window c,
    // although validly named "first", is never added.
    b.caption = 0x80000000u; // a negative string offset
    c.name = at[0];
    QByteArray hhc, hhk;
    TWindowList list;
    ReadWindowDefinitions(windowsFile({a, b, c}), pool, QString(), latin1, hhc, hhk, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], u"first");

    // A count far beyond the file's entries stops at the end of the file.
    QByteArray many = windowsFile({a});
    // Overwrites the count with 0x7fffffff while only one entry follows.
    qToLittleEndian<quint32>(0x7fffffff, many.data());
    ReadWindowDefinitions(many, pool, QString(), latin1, hhc, hhk, list);
    // Still one entry, and not two, so each call starts the list afresh.
    EXPECT_EQ(list.Count(), 1);
    // A single byte cannot hold the header, so the list is left empty.
    ReadWindowDefinitions(QByteArray("\x01"), pool, QString(), latin1, hhc, hhk, list);
    EXPECT_EQ(list.Count(), 0);
}
