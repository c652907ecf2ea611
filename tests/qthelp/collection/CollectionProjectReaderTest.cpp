// Reading a collection project back into the collection settings: elements found
// anywhere below "assistant" without regard to case, missing texts leave their
// fields, missing flags clear theirs, and the boolean reading rule with its error.

#include "qthelp/collection/CollectionProjectReader.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// before holds a distinct old value in every text field, so each test can tell which fields the
// reader overwrote and which it left.
class CollectionProjectReaderTest : public ::testing::Test {
protected:
    CollectionProjectReaderTest()
    {
        // Only the path of c.qhc is set and that file is never written. load writes c.qhcp beside
        // it, and LoadCollectionProject is handed the .qhc path.
        qhc = m_dir.filePath(QStringLiteral("c.qhc"));
        before.edTitle = QStringLiteral("old title");
        before.edIcon = QStringLiteral("old.png");
        before.edAboutMenuText = QStringLiteral("old menu");
        before.edAboutDialogText = QStringLiteral("old.txt");
        before.edStartPageUrl = QStringLiteral("old start");
        before.edHomePageUrl = QStringLiteral("old home");
        before.edCacheDirectory = QStringLiteral("old cache");
        // A list is set here so tests can show that the registered files are not read back into
        // lbCollectionFiles.
        before.lbCollectionFiles = QStringList({"kept.qch"});
    }

    // Writes c.qhcp with the given content of its "assistant" element and loads c.qhc.
    bool load(const QByteArray& assistant, CollectionSettings& s, QString* error = nullptr)
    {
        // The docFiles part with x.qch is in every written project, yet it never reaches the
        // settings through LoadCollectionProject.
        writeFile(m_dir.filePath(QStringLiteral("c.qhcp")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QHelpCollectionProject version=\"1.0\">\n"
                  "<assistant>"
                      + assistant
                      + "</assistant>\n<docFiles><register><file>x.qch</file></register></docFiles>\n"
                        "</QHelpCollectionProject>\n");
        return LoadCollectionProject(qhc, s, error);
    }

    QTemporaryDir m_dir;
    QString qhc;
    CollectionSettings before;
};

// Compares every text field and the file list. Flags are left out, because a project without them
// clears them.
void expectTextsUnchanged(const CollectionSettings& a, const CollectionSettings& b)
{
    EXPECT_EQ(a.edTitle, b.edTitle);
    EXPECT_EQ(a.edIcon, b.edIcon);
    EXPECT_EQ(a.edAboutMenuText, b.edAboutMenuText);
    EXPECT_EQ(a.edAboutDialogText, b.edAboutDialogText);
    EXPECT_EQ(a.edStartPageUrl, b.edStartPageUrl);
    EXPECT_EQ(a.edHomePageUrl, b.edHomePageUrl);
    EXPECT_EQ(a.edCacheDirectory, b.edCacheDirectory);
    EXPECT_EQ(a.lbCollectionFiles, b.lbCollectionFiles);
}

// The four flags, each true, for tests about texts: a complete assistant element without their own
// flag cases.
const QByteArray kAllFlagsTrue = "<enableDocumentationManager>true</enableDocumentationManager>"
                                 "<enableAddressBar>true</enableAddressBar>"
                                 "<enableFilterFunctionality>true</enableFilterFunctionality>"
                                 "<enableFullTextSearchFallback>true</enableFullTextSearchFallback>";

} // namespace

// TITLE is found inside group, and Text deep inside AboutMenuText. Of the two start pages,
// "startpage" under other comes first in document order and wins over "startPage".
TEST_F(CollectionProjectReaderTest, FindsElementsAnywhereBelowAssistantWithoutRegardToCase)
{
    CollectionSettings s = before;
    QString error;
    ASSERT_TRUE(load("<group><TITLE>nested &amp; found</TITLE></group>"
                     "<other><startpage>first</startpage></other><startPage>second</startPage>"
                     "<AboutMenuText><deeper><Text>menu</Text></deeper></AboutMenuText>"
                         + kAllFlagsTrue,
                     s, &error))
        << error.toStdString();
    EXPECT_EQ(s.edTitle, QStringLiteral("nested & found"));
    EXPECT_EQ(s.edStartPageUrl, QStringLiteral("first")) << "the first in document order";
    EXPECT_EQ(s.edAboutMenuText, QStringLiteral("menu"));
    // Not there: unchanged.
    EXPECT_EQ(s.edIcon, before.edIcon);
    EXPECT_EQ(s.edHomePageUrl, before.edHomePageUrl);
    EXPECT_EQ(s.edCacheDirectory, before.edCacheDirectory);
    EXPECT_EQ(s.edAboutDialogText, before.edAboutDialogText);
    EXPECT_EQ(s.lbCollectionFiles, before.lbCollectionFiles) << "the list is not read back";
}

// text and file count only inside aboutMenuText and aboutDialog. An icon inside aboutDialog does
// not reach edIcon.
TEST_F(CollectionProjectReaderTest, AboutTextsNeedTheirParentElement)
{
    CollectionSettings s = before;
    ASSERT_TRUE(load(
        "<text>stray</text><file>stray.txt</file><aboutDialog><icon>i.png</icon></aboutDialog>" + kAllFlagsTrue, s));
    EXPECT_EQ(s.edAboutMenuText, before.edAboutMenuText);
    EXPECT_EQ(s.edAboutDialogText, before.edAboutDialogText);
    EXPECT_EQ(s.edIcon, before.edIcon) << "the about box's icon is not read back";
}

TEST_F(CollectionProjectReaderTest, FlagsFollowTheBooleanRuleAndMissingOnesAreCleared)
{
    struct Case {
        const char* name;
        QByteArray addressBar; // the element, or empty for none
        bool checked;
    } cases[] = {
        {"missing", "", false},
        {"yes", "<enableAddressBar>yes</enableAddressBar>", true},
        {"1", "<enableAddressBar>1</enableAddressBar>", true},
        {"True", "<enableAddressBar>True</enableAddressBar>", true},
        {"no", "<enableAddressBar>no</enableAddressBar>", false},
        {"0", "<enableAddressBar>0</enableAddressBar>", false},
        {"false", "<ENABLEADDRESSBAR>false</ENABLEADDRESSBAR>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionSettings s = before;
        // The flag starts opposite to the expected result, so each case shows a change. For
        // "missing" it starts true and must be cleared.
        s.cbEnableAddressBar = !c.checked;
        // "t" and "f" are read by their first letter. enableFullTextSearchFallback is absent, so
        // it must end unchecked.
        ASSERT_TRUE(load("<enableDocumentationManager>t</enableDocumentationManager>" + c.addressBar
                             + "<enableFilterFunctionality>f</enableFilterFunctionality>",
                         s));
        EXPECT_EQ(s.cbEnableAddressBar, c.checked);
        EXPECT_TRUE(s.cbEnableDocumentationManager);
        EXPECT_FALSE(s.cbEnableFilterFunctionality);
        EXPECT_FALSE(s.cbEnableFullTextSearchFallback) << "missing: unchecked";
    }
}

// An empty text, a word with no known first letter and a leading space all fail with the same
// message. The title read before the flag stays in the settings, because nothing is rolled back.
TEST_F(CollectionProjectReaderTest, AFlagThatIsNoBooleanIsAnError)
{
    for (const QByteArray& text : {QByteArray(""), QByteArray("maybe"), QByteArray(" true")}) {
        SCOPED_TRACE(text.toStdString());
        CollectionSettings s = before;
        QString error;
        EXPECT_FALSE(
            load("<title>new</title><enableDocumentationManager>" + text + "</enableDocumentationManager>", s, &error));
        EXPECT_EQ(error, QStringLiteral("Cannot convert value to bool"));
        EXPECT_EQ(s.edTitle, QStringLiteral("new")) << "what was read before stays";
    }
}

// No project file, a different root and a root without assistant all succeed and change nothing.
// cbEnableAddressBar keeps its default of true, so flags are not cleared here either.
TEST_F(CollectionProjectReaderTest, NothingChangesWithoutAProjectOrWithAnotherDocument)
{
    struct Case {
        const char* name;
        QByteArray content; // of c.qhcp; empty: no file
    } cases[] = {
        {"no project", ""},
        {"another root", "<QtHelpProject><assistant><title>x</title></assistant></QtHelpProject>"},
        {"no assistant", "<QHelpCollectionProject><title>x</title></QHelpCollectionProject>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so that the "no project" case really has none.
        QFile::remove(m_dir.filePath(QStringLiteral("c.qhcp")));
        if (!c.content.isEmpty())
            writeFile(m_dir.filePath(QStringLiteral("c.qhcp")), c.content);
        CollectionSettings s = before;
        QString error;
        EXPECT_TRUE(LoadCollectionProject(qhc, s, &error)) << error.toStdString();
        expectTextsUnchanged(s, before);
        EXPECT_TRUE(s.cbEnableAddressBar);
    }

    // A folder of the project's name is no project.
    QFile::remove(m_dir.filePath(QStringLiteral("c.qhcp")));
    // A directory at the project's path counts as no project: the load succeeds and nothing
    // changes.
    ASSERT_TRUE(QDir().mkdir(m_dir.filePath(QStringLiteral("c.qhcp"))));
    CollectionSettings s = before;
    EXPECT_TRUE(LoadCollectionProject(qhc, s));
    expectTextsUnchanged(s, before);
}

// Unclosed elements, text that is no XML, and a lone byte-order mark all fail with an error
// starting "Cannot read". Every field keeps its old value. Here the .qhcp path itself is passed
// in.
TEST_F(CollectionProjectReaderTest, AProjectThatIsNoXmlIsAnErrorAndChangesNothing)
{
    for (const QByteArray& content : {QByteArray("<QHelpCollectionProject><assistant><title>x</title>"),
                                      QByteArray("not xml at all"), QByteArray("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(content.toStdString());
        writeFile(m_dir.filePath(QStringLiteral("c.qhcp")), content);
        CollectionSettings s = before;
        QString error;
        EXPECT_FALSE(LoadCollectionProject(m_dir.filePath(QStringLiteral("c.qhcp")), s, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read \""))) << error.toStdString();
        expectTextsUnchanged(s, before);
    }
}

// The title sits inside 100000 nested g elements, and the load must still succeed and find it.
TEST_F(CollectionProjectReaderTest, DeepNestingIsReadWithoutRecursion)
{
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<g>";
    deep += "<title>deep</title>";
    for (int i = 0; i < 100000; ++i)
        deep += "</g>";
    CollectionSettings s = before;
    QString error;
    ASSERT_TRUE(load(deep + kAllFlagsTrue, s, &error)) << error.toStdString();
    EXPECT_EQ(s.edTitle, QStringLiteral("deep"));
}

// Only the first character counts, in either case: t, y and 1 read as true; f, n and 0 read as
// false. So "10" is true and "nonsense" is false. Empty text, "2", " 1" and "on" set ok false and
// return false.
TEST(ReadBoolTest, ReadsTheFirstCharacter)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"true", true, true}, {"TRUE", true, true}, {"t", true, true},    {"Yes", true, true},
                 {"y", true, true},    {"1", true, true},    {"10", true, true},   {"false", true, false},
                 {"f", true, false},   {"No", true, false},  {"0", true, false},   {"nonsense", true, false},
                 {"", false, false},   {"2", false, false},  {" 1", false, false}, {"on", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ok starts opposite to the expected value, so the test fails unless ReadBool writes it.
        bool ok = !c.ok;
        EXPECT_EQ(ReadBool(QString::fromUtf8(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }
}

// The help files a project registers, on request: the "file" elements of
// "docFiles"/"register" in document order; nothing when there is no "docFiles".
TEST(CollectionProjectReaderFilesTest, RegisteredFilesAreReadOnRequest)
{
    // std::nullopt means no docFiles was found, or the root was not QHelpCollectionProject. An
    // empty list means docFiles exists but registers nothing, as with an empty register or only
    // generate.
    const struct {
        const char* project;
        std::optional<QStringList> registered;
    } cases[] = {
        {"<QHelpCollectionProject><docFiles><register><file>a.qch</file><file>./sub/b.qch</file>"
         "</register></docFiles></QHelpCollectionProject>",
         QStringList({"a.qch", "./sub/b.qch"})},
        {"<qhelpcollectionproject><DOCFILES><Register><FILE>a.qch</FILE></Register></DOCFILES>"
         "</qhelpcollectionproject>",
         QStringList({"a.qch"})},
        {"<QHelpCollectionProject><docFiles><register/></docFiles></QHelpCollectionProject>", QStringList()},
        {"<QHelpCollectionProject><docFiles><generate><file>x.qhp</file></generate></docFiles>"
         "</QHelpCollectionProject>",
         QStringList()},
        {"<QHelpCollectionProject><assistant><title>T</title></assistant></QHelpCollectionProject>", std::nullopt},
        {"<Other><docFiles><register><file>a.qch</file></register></docFiles></Other>", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        CollectionSettings s;
        s.lbCollectionFiles = QStringList({"kept.qch"});
        std::optional<QStringList> registered;
        QString error;
        // Asking for the registered files through the last pointer leaves lbCollectionFiles alone:
        // it stays as "kept.qch".
        ASSERT_TRUE(ReadCollectionProject(c.project, s, &error, &registered)) << error.toStdString();
        EXPECT_EQ(registered, c.registered);
        EXPECT_EQ(s.lbCollectionFiles, QStringList({"kept.qch"}));
    }
}
