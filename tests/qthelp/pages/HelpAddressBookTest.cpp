// Where links by address lead: into the converted help (relative, as before),
// into a help of the same Qt help file (relative, across folders, spelt as that
// help stores its files), into a help of the same batch (its qthelp:// address),
// and nowhere for a help the book does not know, which it counts.

#include "qthelp/pages/HelpAddressBook.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

std::shared_ptr<const HelpNames> namesOf(const QStringList& files, bool lowercase)
{
    auto names = std::make_shared<HelpNames>(lowercase);
    TStringList list;
    for (const QString& f : files)
        list.AddObject(f, 1);
    names->setFileList(list);
    return names;
}

} // namespace

TEST(HelpAddressBook, LinksLeadIntoTheHelpsItKnows)
{
    for (const bool lowercase : {true, false}) {
        SCOPED_TRACE(lowercase);
        // The converted help is merged into a master, below "Sub"; beside it in the
        // same Qt help file the master (at the top) and "Other" (below "other");
        // in a Qt help file of its own "Next".
        HelpAddressBook book(QStringLiteral("sub.chm"));
        book.setOwnFolder({QStringLiteral("Sub")});
        book.addSameFile(QStringLiteral("master.chm"), {}, namesOf({"Intro.htm", "Dir\\Page.htm"}, lowercase));
        book.addSameFile(QStringLiteral("Other.chm"), {QStringLiteral("other")}, namesOf({"API\\Func.htm"}, lowercase));
        book.addOtherFile(QStringLiteral("next.chm"), QStringLiteral("org.next"), QStringLiteral("doc"),
                          namesOf({"Pages\\G.htm"}, lowercase));
        const auto c = [lowercase](const char* lower, const char* kept) { return u8(lowercase ? lower : kept); };
        const struct {
            QStringList base;
            const char* reference;
            QString expected; // null: not a link the book places
            bool own;
        } cases[] = {
            {{"a"}, "ms-its:sub.chm::/a/b.htm", "b.htm", true},
            {{"a"}, "MS-ITS:SUB.CHM::/x.htm#Top", "../x.htm#Top", true},
            {{}, "ms-its:master.chm::/intro.htm", c("../intro.htm", "../Intro.htm"), false},
            {{"a"},
             "mk:@MSITStore:C:\\help\\MASTER.CHM::/dir/page.htm?q",
             c("../../dir/page.htm?q", "../../Dir/Page.htm?q"),
             false},
            {{}, "its:other.chm::\\api\\func.htm#f", c("../other/api/func.htm#f", "../other/API/Func.htm#f"), false},
            {{}, "ms-its:master.chm::/gone%20x.htm", "../gone%20x.htm", false},
            {{},
             "ms-its:NEXT.CHM::/pages/g.htm#g",
             c("qthelp://org.next/doc/pages/g.htm#g", "qthelp://org.next/doc/Pages/G.htm#g"),
             false},
            {{}, "ms-its:nothere.chm::/x.htm", QString(), true},
            {{}, "ms-its:master.chm", QString(), true},
            {{}, "page.htm", QString(), true},
            {{}, "http://example.org/a.chm::/x.htm", QString(), true},
        };
        for (const auto& k : cases) {
            bool own = !k.own;
            const QString resolved = book.resolve(k.base, QString::fromUtf8(k.reference), &own);
            EXPECT_EQ(resolved, k.expected) << k.reference;
            EXPECT_EQ(resolved.isNull(), k.expected.isNull()) << k.reference;
            EXPECT_EQ(own, k.own) << k.reference;
        }
    }
}

TEST(HelpAddressBook, LinksIntoUnknownHelpsAreCountedByFileAcrossCopies)
{
    const HelpAddressBook book(QStringLiteral("own.chm"));
    const HelpAddressBook copy = book; // a page step's copy
    book.countUnknown(u"ms-its:b.chm::/x.htm");
    copy.countUnknown(u"mk:@MSITStore:C:\\dir\\B.CHM::/y.htm");
    copy.countUnknown(u"its:a.chm::/y.htm");
    book.countUnknown(u"page.htm"); // no address: not counted
    const std::vector<std::pair<QString, qint64>> expected{{u8("a.chm"), 1}, {u8("B.CHM"), 2}};
    EXPECT_EQ(book.unknownHelps(), expected);
}
