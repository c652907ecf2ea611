/*
 * Tests the XML writer through its output bytes. XmlDocument::toBytes writes a UTF-8 BOM, the
 * declaration and CR LF line ends, indents two spaces per level, self-closes empty elements and
 * keeps attributes in the order they were first set. Escaping covers only the five XML characters.
 * Characters XML 1.0 cannot hold become U+FFFD, and any output must parse back through
 * QXmlStreamReader. The file also checks trees too deep for recursion and saveToFile's result and
 * error text. fileOf builds the expected bytes.
 */
#include "util/XmlWriter.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::u8;

namespace {

// The document as the file holds it: BOM, then every line followed by CR LF.
QByteArray fileOf(std::initializer_list<const char*> lines)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const char* line : lines) {
        out += line;
        // The last line also ends in CR LF, as toBytes output does.
        out += "\r\n";
    }
    return out;
}

} // namespace

TEST(XmlWriter, WritesTheProjectLayout)
{
    XmlDocument doc(QStringLiteral("Root"));
    doc.root()->setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    doc.root()->setAttribute(QStringLiteral("b"), QStringLiteral("2"));
    doc.root()->appendChild(QStringLiteral("text"))->setText(QStringLiteral("value"));
    // A null text leaves the element empty, so it is written self-closed as <empty/>.
    doc.root()->appendChild(QStringLiteral("empty"))->setText(QString());
    XmlElement* list = doc.root()->appendChild(QStringLiteral("list"));
    XmlElement* item = list->appendChild(QStringLiteral("item"));
    // Attributes are not sorted: z, set first, is written before a.
    item->setAttribute(QStringLiteral("z"), QStringLiteral("last set first"));
    item->setAttribute(QStringLiteral("a"), QStringLiteral("x"));
    XmlElement* inner = list->appendChild(QStringLiteral("item"));
    // u8 builds the QString from UTF-8, and the file holds the two UTF-8 bytes of é unchanged.
    inner->appendChild(QStringLiteral("leaf"))->setText(u8("é"));

    EXPECT_EQ(doc.toBytes(), fileOf({
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                 "<Root version=\"1.0\" b=\"2\">",
                                 "  <text>value</text>",
                                 "  <empty/>",
                                 "  <list>",
                                 "    <item z=\"last set first\" a=\"x\"/>",
                                 "    <item>",
                                 "      <leaf>\xC3\xA9</leaf>",
                                 "    </item>",
                                 "  </list>",
                                 "</Root>",
                             }));
}

TEST(XmlWriter, AnEmptyRootIsSelfClosed)
{
    XmlDocument doc(QStringLiteral("r"));
    EXPECT_EQ(doc.toBytes(), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>\r\n"));
}

TEST(XmlWriter, SettingAnAttributeAgainKeepsItsPlace)
{
    XmlDocument doc(QStringLiteral("r"));
    XmlElement* e = doc.root();
    e->setAttribute(QStringLiteral("ref"), QString());
    e->setAttribute(QStringLiteral("title"), QStringLiteral("T"));
    e->setAttribute(QStringLiteral("ref"), QStringLiteral("a&b.htm"));
    EXPECT_EQ(e->attribute(QStringLiteral("ref")), u"a&b.htm") << "read back unescaped";
    EXPECT_TRUE(e->hasAttribute(QStringLiteral("title")));
    EXPECT_FALSE(e->hasAttribute(QStringLiteral("id")));
    // Escaping happens only on output: the stored value is plain, the bytes hold &amp;.
    EXPECT_TRUE(doc.toBytes().endsWith("<r ref=\"a&amp;b.htm\" title=\"T\"/>\r\n"));
}

TEST(XmlWriter, EscapesTheFiveCharactersOnly)
{
    // Tab, CR and LF pass through unchanged, and "&amp;" is escaped again because no entity is
    // recognised on input.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&<>'\"", "&amp;&lt;&gt;&apos;&quot;"},
        {"&amp;", "&amp;amp;"},
        {"a;b#c%20\\d/e", "a;b#c%20\\d/e"},
        {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"bell\x07nul", "bell\xEF\xBF\xBDnul"}, // XML 1.0 has no form for control characters
    };
    // The same in the document's bytes, for a value and for a text.
    const auto documentBytes = [](const QString& value) {
        XmlDocument doc(QStringLiteral("r"));
        doc.root()->setAttribute(QStringLiteral("v"), value);
        doc.root()->appendChild(QStringLiteral("t"))->setText(value);
        return doc.toBytes();
    };
    const QByteArray head = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (const Case& c : cases) {
        // The static escape alone, then the same value in an attribute and in a text, checked
        // against the whole document.
        EXPECT_EQ(XmlDocument::escape(u8(c.in)).toUtf8(), QByteArray(c.out)) << c.in;
        EXPECT_EQ(documentBytes(u8(c.in)), head + "<r v=\"" + c.out + "\">\r\n  <t>" + c.out + "</t>\r\n</r>\r\n")
            << c.in;
    }

    QString lone = QStringLiteral("a");
    lone.append(QChar(0xD800));
    lone.append(u'b');
    lone.append(QChar(0xFFFF));
    lone.append(QChar(0xDC00)); // a low surrogate first, then a pair
    lone.append(QChar(0xD83D));
    lone.append(QChar(0xDE00));
    // Trace: a, lone high surrogate D800 (followed by b, not a low one), b, non-character FFFF,
    // lone low surrogate DC00, then the valid pair D83D DE00. Each of the three bad units becomes
    // U+FFFD, and the pair survives as one U+1F600.
    EXPECT_EQ(XmlDocument::escape(lone), QStringView(u"a\uFFFDb\uFFFD\uFFFD\U0001F600"));
    const QByteArray loneBytes = "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80";
    EXPECT_EQ(documentBytes(lone), head + "<r v=\"" + loneBytes + "\">\r\n  <t>" + loneBytes + "</t>\r\n</r>\r\n");
}

TEST(XmlWriter, AnyTextSurvivesAnXmlReader)
{
    const QString values[] = {
        u8("Tom & \"Jerry\" <'s>"),
        u8("&lt; already escaped"),
        u8("Grüße, 日本語, \xF0\x9F\x98\x80"),
        u8("control \x01 char"),
    };
    for (const QString& value : values) {
        XmlDocument doc(QStringLiteral("r"));
        doc.root()->setAttribute(QStringLiteral("v"), value);
        doc.root()->appendChild(QStringLiteral("t"))->setText(value);

        QXmlStreamReader reader(doc.toBytes());
        QString attribute, text;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"r")
                attribute = reader.attributes().value(QStringLiteral("v")).toString();
            else if (reader.isStartElement() && reader.name() == u"t")
                text = reader.readElementText();
        }
        // A reader error would mean the document was not well-formed.
        ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        // Only the \x01 control character changes; every other value must read back exactly.
        const QString expected = QString(value).replace(QChar(1), QChar::ReplacementCharacter);
        EXPECT_EQ(attribute, expected);
        EXPECT_EQ(text, expected);
    }
}

TEST(XmlWriter, DeepNestingNeedsNoDeepCallStack)
{
    // Freeing a document nested far deeper than any call stack could follow.
    {
        XmlDocument doc(QStringLiteral("r"));
        XmlElement* e = doc.root();
        // 300,000 nested elements, freed at the closing brace; the test passes only if freeing
        // does not overflow the stack.
        for (int i = 0; i < 300000; ++i)
            e = e->appendChild(QStringLiteral("s"));
    }

    // Writing one on a thread whose stack holds only a few hundred calls (the
    // indentation makes the file grow with the square of the depth, so the depth
    // stays moderate here).
    const int depth = 3000;
    XmlDocument doc(QStringLiteral("r"));
    XmlElement* e = doc.root();
    for (int i = 0; i < depth; ++i)
        e = e->appendChild(QStringLiteral("s"));
    QByteArray bytes;
    std::unique_ptr<QThread> writer(QThread::create([&] { bytes = doc.toBytes(); }));
    // The stack size has to be set before start() to take effect.
    writer->setStackSize(128 * 1024);
    writer->start();
    ASSERT_TRUE(writer->wait());
    // The deepest element is at level 3000, at two spaces per level: 6000 spaces, then the
    // self-closed <s/>.
    EXPECT_NE(bytes.indexOf(QByteArray(2 * depth, ' ') + "<s/>\r\n"), -1);
    // The outermost s is at level 1, so its closing tag has two spaces.
    EXPECT_TRUE(bytes.endsWith("\r\n  </s>\r\n</r>\r\n"));
    // Of the 3000 s elements only the deepest is self-closed, which leaves 2999 opening "<s>"
    // tags.
    EXPECT_EQ(bytes.count("<s>"), depth - 1);
}

TEST(XmlWriter, SavesTheSameBytesAndReportsFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    XmlDocument doc(QStringLiteral("r"));
    doc.root()->appendChild(QStringLiteral("x"))->setText(QStringLiteral("1"));

    const QString path = dir.filePath(QStringLiteral("p.qhp"));
    // The old file is longer than the document, so an exact match shows the file is replaced whole
    // and no old tail is left.
    tarvel::test::writeFile(path, "old content that is longer than the document");
    QString error;
    ASSERT_TRUE(doc.saveToFile(path, &error)) << error.toStdString();
    EXPECT_EQ(tarvel::test::readFile(path), doc.toBytes());

    const QString missing = dir.filePath(QStringLiteral("no/such/folder/p.qhp"));
    // Saving into folders that do not exist fails, and the error text names the path.
    EXPECT_FALSE(doc.saveToFile(missing, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
}
