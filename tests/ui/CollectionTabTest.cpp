// The window's collection tab: the list edited through its buttons, Create with a
// stand-in generator and with the real one, and the collection project read back
// at start-up and by the collection file's chooser.

#include "qthelp/run/CollectionRun.h"
#include "support/QchTables.h"
#include "support/FakeGenerator.h"
#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "ui/WindowColours.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// The log's background once a run reported an error.
QColor errorBase(const QWidget* log)
{
    return ErrorBaseColour(QApplication::palette(log));
}

// The list as the user sees it: its entries, and the selected one in brackets.
QString listState(const TFrmQTMain& w)
{
    QStringList shown;
    for (int i = 0; i < w.lbCollectionFiles->count(); ++i) {
        const QListWidgetItem* item = w.lbCollectionFiles->item(i);
        shown << (item->isSelected() ? u'[' + item->text() + u']' : item->text());
    }
    return shown.join(u' ');
}

// The buttons that follow the list: C(reate) R(emove) U(p) D(own), "-" when disabled.
QString buttonState(const TFrmQTMain& w)
{
    QString s;
    s += w.btnCreateCollection->isEnabled() ? u'C' : u'-';
    s += w.btnRemoveFile->isEnabled() ? u'R' : u'-';
    s += w.btnMoveUp->isEnabled() ? u'U' : u'-';
    s += w.btnMoveDown->isEnabled() ? u'D' : u'-';
    return s;
}

// The help namespaces a collection file registers.
QStringList registeredNamespaces(const QString& qhc)
{
    QStringList names;
    for (const QStringList& row : QueryRows(qhc, QStringLiteral("SELECT Name FROM NamespaceTable ORDER BY Name")))
        names << row[0];
    return names;
}

class CollectionTab : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        qhc = path(QStringLiteral("coll/help.qhc"));
        QDir().mkpath(path(QStringLiteral("coll")));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    // A generator that notes its arguments and its runs, prints a line and writes
    // its output ("$3", after the project and "-o"); it fails when the file
    // "fail" exists and takes three seconds when "slow" does. And an Assistant beside it.
    void standInTools(TFrmQTMain& w)
    {
        const QByteArray dir = path(QStringLiteral("qt")).toUtf8();
        WriteFakeGenerator(path(QStringLiteral("qt/qhelpgenerator")),
                           "printf '%s\\n' \"$@\" > '" + dir
                               + "/args'\n"
                                 "echo ran >> '"
                               + dir
                               + "/runs'\n"
                                 "if [ -e '"
                               + dir
                               + "/slow' ]; then sleep 3; fi\n"
                                 "if [ -e '"
                               + dir
                               + "/fail' ]; then echo 'Cannot open documentation file a.qch.'; exit 1; fi\n"
                                 "echo 'Creating collection file...'\n"
                                 "printf 'new collection' > \"$3\"\n");
        WriteFakeGenerator(path(QStringLiteral("qt/assistant")), QByteArray());
        w.EdQtHelpGenerator->setText(path(QStringLiteral("qt/qhelpgenerator")));
    }
    bool generatorRan() const { return QFile::exists(path(QStringLiteral("qt/args"))); }

    QString qhc;

private:
    QTemporaryDir m_tmp;
};

} // namespace

// Add, Remove, Move Up and Move Down work on the list by the collection list's
// rules, and the buttons follow the list and its selection.
TEST_F(CollectionTab, TheButtonsEditTheListByItsRules)
{
    TFrmQTMain& w = window();
    w.EdQHC->setText(qhc);
    EXPECT_EQ(buttonState(w), u"----");

    // Nothing selected: appended and selected; the entry is relative to the collection.
    nextChoice = path(QStringLiteral("coll/a.qch"));
    w.btnAddFile->click();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].filter, u"Qt Help Files (*.qch)");
    EXPECT_EQ(choices[0].initial, path(QStringLiteral("coll/"))) << "the collection's folder, no preset name";
    EXPECT_EQ(listState(w), u"[a.qch]");
    EXPECT_EQ(buttonState(w), u"CR--");

    // The last entry selected: appended.
    nextChoice = path(QStringLiteral("coll/sub/b.qch"));
    w.btnAddFile->click();
    nextChoice = path(QStringLiteral("c.qch"));
    w.btnAddFile->click();
    EXPECT_EQ(listState(w), u"a.qch ./sub/b.qch [../c.qch]");
    EXPECT_EQ(buttonState(w), u"CRU-");

    // Selecting (a click or the keyboard) recomputes the buttons by itself.
    w.lbCollectionFiles->setCurrentRow(1);
    EXPECT_EQ(buttonState(w), u"CRUD");
    // The middle of three selected: inserted as the third.
    nextChoice = path(QStringLiteral("coll/d.qch"));
    w.btnAddFile->click();
    EXPECT_EQ(listState(w), u"a.qch ./sub/b.qch [d.qch] ../c.qch");

    // Several files at once go in their order after the selection.
    EXPECT_TRUE(choices.back().multiple);
    nextChoices = {path(QStringLiteral("coll/x.qch")), path(QStringLiteral("coll/y.qch"))};
    w.btnAddFile->click();
    nextChoices.clear();
    EXPECT_EQ(listState(w), u"a.qch ./sub/b.qch d.qch x.qch [y.qch] ../c.qch");
    w.lbCollectionFiles->setCurrentRow(3);
    w.btnRemoveFile->click();
    w.btnRemoveFile->click();
    w.lbCollectionFiles->setCurrentRow(2);
    EXPECT_EQ(listState(w), u"a.qch ./sub/b.qch [d.qch] ../c.qch");

    // A cancelled dialog changes nothing.
    nextChoice.clear();
    w.btnAddFile->click();
    EXPECT_EQ(listState(w), u"a.qch ./sub/b.qch [d.qch] ../c.qch");

    // Move Down on the second-to-last: it becomes the last and stays selected.
    w.btnMoveDown->click();
    EXPECT_EQ(listState(w), u"a.qch ./sub/b.qch ../c.qch [d.qch]");
    EXPECT_EQ(buttonState(w), u"CRU-");
    // Move Up on the second: it becomes the first.
    w.lbCollectionFiles->setCurrentRow(1);
    w.btnMoveUp->click();
    EXPECT_EQ(listState(w), u"[./sub/b.qch] a.qch ../c.qch d.qch");
    EXPECT_EQ(buttonState(w), u"CR-D");

    // Removing a middle entry selects the one now at its place; the last, the new last.
    w.lbCollectionFiles->setCurrentRow(1);
    w.btnRemoveFile->click();
    EXPECT_EQ(listState(w), u"./sub/b.qch [../c.qch] d.qch");
    w.lbCollectionFiles->setCurrentRow(2);
    w.btnRemoveFile->click();
    EXPECT_EQ(listState(w), u"./sub/b.qch [../c.qch]");

    // A selection taken away (Ctrl+click) leaves the current row but nothing selected.
    w.lbCollectionFiles->currentItem()->setSelected(false);
    EXPECT_EQ(buttonState(w), u"C---");
    w.btnRemoveFile->click();
    EXPECT_EQ(listState(w), u"./sub/b.qch ../c.qch");

    // Removing the only entry leaves nothing selected and Create off.
    w.lbCollectionFiles->setCurrentRow(0);
    w.btnRemoveFile->click();
    w.btnRemoveFile->click();
    EXPECT_EQ(listState(w), QString());
    EXPECT_EQ(buttonState(w), u"----");

    // The list the window writes back is the one it shows.
    nextChoice = path(QStringLiteral("coll/e.qch"));
    w.btnAddFile->click();
    closeWindow();
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("CollectionFileList")).toString(),
              u"e.qch;");
}

// Create writes the project from the tab and runs the generator; the user sees a
// message box when it cannot, and Assistant on the new collection when it could.
TEST_F(CollectionTab, CreateRunsTheGeneratorAndStartsAssistant)
{
    TFrmQTMain& w = window();
    standInTools(w);
    w.lbCollectionFiles->addItems({QStringLiteral("a.qch"), QStringLiteral("./sub/b.qch")});

    // A collection without an existing folder, or without any folder: the message and nothing else.
    for (const QString& missing : {path(QStringLiteral("nowhere/help.qhc")), QStringLiteral("help.qhc")}) {
        messages.clear();
        w.EdQHC->setText(missing);
        ASSERT_TRUE(clickAndWait(w.btnCreateCollection));
        EXPECT_EQ(messages,
                  QStringList(
                      QStringLiteral("Collection file \"%1\" is not specified or directory not exists.").arg(missing)));
        EXPECT_FALSE(generatorRan());
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("help.qhcp")));
    EXPECT_TRUE(started.empty());

    // Success: the log of an earlier run is emptied, Assistant's copy goes, Assistant starts.
    messages.clear();
    w.ReportError(QStringLiteral("a line of an earlier conversion"), true);
    const QString cached = AssistantCachedCollection(qhc);
    ASSERT_TRUE(cached.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "never the user's own";
    QDir().mkpath(QFileInfo(cached).path());
    writeFile(cached, "Assistant's copy");
    w.EdQHC->setText(qhc);
    w.edTitle->setText(QStringLiteral("Tom & Jerry"));
    w.cbEnableAddressBar->setChecked(false);
    ASSERT_TRUE(clickAndWait(w.btnCreateCollection));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(qhc), "new collection");
    EXPECT_EQ(w.MeErrors->toPlainText(), QString());
    EXPECT_NE(w.MeErrors->palette().color(QPalette::Base), errorBase(w.MeErrors));
    EXPECT_FALSE(QFile::exists(cached));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (QStringList{path(QStringLiteral("qt/assistant")), QStringLiteral("-collectionFile"), qhc}));
    // The generator was given the project beside the collection; the project holds the tab.
    const QString project = path(QStringLiteral("coll/help.qhcp"));
    EXPECT_EQ(readFile(path(QStringLiteral("qt/args"))).split('\n').value(0), project.toUtf8());
    const QByteArray qhcp = readFile(project);
    EXPECT_TRUE(qhcp.contains("<title>Tom &amp; Jerry</title>")) << qhcp.toStdString();
    EXPECT_TRUE(qhcp.contains("<enableAddressBar>false</enableAddressBar>"));
    EXPECT_TRUE(qhcp.contains("<enableFilterFunctionality>true</enableFilterFunctionality>"));
    EXPECT_TRUE(qhcp.contains("<file>a.qch</file>\r\n      <file>./sub/b.qch</file>"));
    EXPECT_TRUE(w.btnCreateCollection->isEnabled());

    // A failing generator: its lines stay in the log, the message names the
    // collection and the cause, the old collection stays, and Assistant is not
    // started.
    writeFile(path(QStringLiteral("qt/fail")), "");
    ASSERT_TRUE(clickAndWait(w.btnCreateCollection));
    EXPECT_EQ(messages, QStringList(QStringLiteral("Cannot create collection file \"%1\":\n\n"
                                                   "qhelpgenerator: Cannot open documentation file a.qch.\n"
                                                   "qhelpgenerator ended with exit code 1")
                                        .arg(qhc)));
    EXPECT_TRUE(w.MeErrors->toPlainText().contains(u"qhelpgenerator: Cannot open documentation file a.qch."))
        << w.MeErrors->toPlainText().toStdString();
    EXPECT_EQ(w.MeErrors->palette().color(QPalette::Base), errorBase(w.MeErrors));
    EXPECT_EQ(readFile(qhc), "new collection");
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(QDir(path(QStringLiteral("coll"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({"help.qhc", "help.qhcp"}))
        << "no partial collection left beside it";
}

// While the generator runs the window answers, but a second Create waits for
// the first. Closing the window meanwhile asks: no lets the run finish, yes
// stops it, leaves the collection as it was, and the program may then end.
TEST_F(CollectionTab, ClosingDuringCreateAsksFirst)
{
    TFrmQTMain& w = window();
    standInTools(w);
    writeFile(path(QStringLiteral("qt/slow")), "");
    w.lbCollectionFiles->addItem(QStringLiteral("a.qch"));
    w.EdQHC->setText(qhc);
    QSignalSpy closed(&w, &TFrmQTMain::closed);

    answerYes = false;
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    w.btnCreateCollection->click();
    ASSERT_TRUE(w.isRunning());
    EXPECT_FALSE(w.btnCreateCollection->isEnabled());
    w.btnCreateCollection->click();
    w.close();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(w.isRunning());
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_EQ(closed.size(), 0);
    EXPECT_EQ(readFile(path(QStringLiteral("qt/runs"))), "ran\n") << "the second Create did not run";
    EXPECT_EQ(readFile(qhc), "new collection");
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    answerYes = true;
    writeFile(qhc, "old collection");
    QElapsedTimer clock;
    clock.start();
    w.btnCreateCollection->click();
    ASSERT_TRUE(w.isRunning());
    w.close();
    EXPECT_EQ(closed.size(), 0) << "the run has yet to clean up";
    ASSERT_TRUE(closed.wait(30000));
    EXPECT_LT(clock.elapsed(), 2500) << "the generator was stopped, not waited for";
    EXPECT_FALSE(w.isRunning());
    EXPECT_EQ(readFile(qhc), "old collection");
    EXPECT_EQ(started.size(), 1u) << "no Assistant for a window that was closed";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(QDir(path(QStringLiteral("coll"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({"help.qhc", "help.qhcp"}));
}

// At start-up the project beside the stored collection file fills the tab, and
// the list comes from the settings; the chooser of the collection file does the same.
TEST_F(CollectionTab, TheProjectFillsTheTabAtStartAndWhenChosen)
{
    {
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("CollectionFile"), qhc);
        s.setValue(QStringLiteral("CollectionFileList"), QStringLiteral("a.qch;b.qch;"));
    }
    // The title sits deeper inside "assistant"; the address bar's flag is missing.
    writeFile(path(QStringLiteral("coll/help.qhcp")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<QHelpCollectionProject version=\"1.0\"><assistant>\n"
              "  <group><TITLE>Nested &amp; found</TITLE></group>\n"
              "  <cacheDirectory>cache/here</cacheDirectory>\n"
              "  <aboutMenuText><text>About it</text></aboutMenuText>\n"
              "  <aboutDialog><file>about.txt</file><icon>i.png</icon></aboutDialog>\n"
              "  <enableDocumentationManager>false</enableDocumentationManager>\n"
              "  <enableFilterFunctionality>yes</enableFilterFunctionality>\n"
              "  <enableFullTextSearchFallback>0</enableFullTextSearchFallback>\n"
              "</assistant><docFiles><register><file>ignored.qch</file></register></docFiles>\n"
              "</QHelpCollectionProject>\n");
    TFrmQTMain& w = window();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(w.EdQHC->text(), qhc);
    EXPECT_EQ(w.edTitle->text(), u"Nested & found");
    EXPECT_EQ(w.edCacheDirectory->text(), u"cache/here");
    EXPECT_EQ(w.edAboutMenuText->text(), u"About it");
    EXPECT_EQ(w.edAboutDialogText->text(), u"about.txt");
    EXPECT_EQ(w.edIcon->text(), QString()) << "the about box's icon is not read back";
    EXPECT_FALSE(w.cbEnableDocumentationManager->isChecked());
    EXPECT_FALSE(w.cbEnableAddressBar->isChecked()) << "a missing flag unchecks its box";
    EXPECT_TRUE(w.cbEnableFilterFunctionality->isChecked());
    EXPECT_FALSE(w.cbEnableFullTextSearchFallback->isChecked());
    EXPECT_EQ(listState(w), u"a.qch b.qch") << "the list comes from the settings, not the project";
    EXPECT_EQ(buttonState(w), u"C---");

    // Choosing a project loads it: texts it has replace the fields, texts it
    // lacks are emptied (they were the project before's), flags it lacks are
    // unchecked. The chooser is a Save dialog that takes an existing file
    // without asking whether to replace it.
    w.edStartPageUrl->setText(QStringLiteral("qthelp://kept/doc/index.htm"));
    writeFile(path(QStringLiteral("other/second.qhcp")),
              "<qhelpcollectionproject><Assistant><title>Second</title>"
              "<enableAddressBar>Y</enableAddressBar><enableFilterFunctionality>F</enableFilterFunctionality>"
              "</Assistant></qhelpcollectionproject>");
    nextChoice = path(QStringLiteral("other/second.qhcp"));
    w.EdQHC->button()->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(choices.back().save);
    EXPECT_FALSE(choices.back().confirmOverwrite);
    EXPECT_EQ(choices.back().defaultSuffix, u"qhc");
    EXPECT_EQ(w.EdQHC->text(), path(QStringLiteral("other/second.qhc")));
    EXPECT_EQ(w.edTitle->text(), u"Second");
    EXPECT_EQ(w.edCacheDirectory->text(), QString());
    EXPECT_EQ(w.edStartPageUrl->text(), QString());
    EXPECT_EQ(w.edAboutMenuText->text(), QString());
    EXPECT_EQ(w.edAboutDialogText->text(), QString());
    EXPECT_FALSE(w.cbEnableDocumentationManager->isChecked());
    EXPECT_TRUE(w.cbEnableAddressBar->isChecked());
    EXPECT_FALSE(w.cbEnableFilterFunctionality->isChecked());
    EXPECT_FALSE(w.cbEnableFullTextSearchFallback->isChecked());
    EXPECT_EQ(listState(w), u"a.qch b.qch");

    // A project that registers help files brings its list: Create must not
    // build that collection from the list of the one before.
    writeFile(path(QStringLiteral("third/third.qhcp")),
              "<QHelpCollectionProject><assistant><title>Third</title></assistant>"
              "<docFiles><register><file>one.qch</file><file>./sub/two.qch</file></register></docFiles>"
              "</QHelpCollectionProject>");
    nextChoice = path(QStringLiteral("third/third.qhc"));
    w.EdQHC->button()->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(w.edTitle->text(), u"Third");
    EXPECT_EQ(listState(w), u"one.qch ./sub/two.qch");
    EXPECT_EQ(buttonState(w), u"C---");

    // A chosen project with a flag that is no boolean: the message, and what was read before it.
    writeFile(path(QStringLiteral("other/bad.qhcp")),
              "<QHelpCollectionProject><assistant><title>Bad</title>"
              "<enableDocumentationManager>true</enableDocumentationManager>"
              "<enableAddressBar></enableAddressBar></assistant></QHelpCollectionProject>");
    nextChoice = path(QStringLiteral("other/bad.qhc"));
    w.EdQHC->button()->click();
    EXPECT_EQ(messages, QStringList(QStringLiteral("Cannot convert value to bool")));
    EXPECT_EQ(w.edTitle->text(), u"Bad");
    EXPECT_TRUE(w.cbEnableDocumentationManager->isChecked());
}

// A stored collection whose project cannot be read: the user is told, and the
// window still starts whole. The stored list is shown (and so written back at
// the end instead of being lost) and the buttons follow the fields.
TEST_F(CollectionTab, AnUnreadableProjectAtStartIsShownAndTheListIsKept)
{
    {
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("CollectionFile"), qhc);
        s.setValue(QStringLiteral("CollectionFileList"), QStringLiteral("a.qch;b.qch;"));
    }
    const struct {
        const char* name;
        QByteArray project;
        QString message;
    } cases[] = {
        {"a flag that is no boolean",
         "<QHelpCollectionProject><assistant><title>T</title><enableDocumentationManager>maybe"
         "</enableDocumentationManager></assistant></QHelpCollectionProject>",
         QStringLiteral("Cannot convert value to bool")},
        {"no XML", "not a project <<",
         QStringLiteral("Cannot read \"%1\"").arg(path(QStringLiteral("coll/help.qhcp")))},
    };
    for (const auto& c : cases) {
        messages.clear();
        writeFile(path(QStringLiteral("coll/help.qhcp")), c.project);
        TFrmQTMain& w = window();
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].startsWith(c.message)) << c.name << ": " << messages[0].toStdString();
        EXPECT_EQ(listState(w), u"a.qch b.qch") << c.name;
        EXPECT_EQ(buttonState(w), u"C---") << c.name;
        EXPECT_FALSE(w.btnPublish->isEnabled()) << c.name;
        closeWindow();
        EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("CollectionFileList")).toString(),
                  u"a.qch;b.qch;")
            << c.name;
    }
}

// The real generator, given a help file that does not exist: the message says
// why the collection could not be made, not only that it could not.
TEST_F(CollectionTab, TheMessageNamesTheCauseOfAFailedCreate)
{
    TARVEL_NEED_GENERATOR();
    TFrmQTMain& w = window();
    w.EdQtHelpGenerator->setText(qhelpgeneratorPath());
    w.EdQHC->setText(qhc);
    w.lbCollectionFiles->addItem(QStringLiteral("missing.qch"));
    w.EnableButtons();
    ASSERT_TRUE(clickAndWait(w.btnCreateCollection));
    ASSERT_EQ(messages.size(), 1);
    const QString message = messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create collection file \"%1\":\n\n").arg(qhc)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(
        QStringLiteral("Cannot open documentation file %1").arg(path(QStringLiteral("coll/missing.qch")))))
        << message.toStdString();
    EXPECT_FALSE(message.contains(u"Creating collection file...")) << "the generator's steps are no cause";
    EXPECT_FALSE(QFile::exists(qhc));
    EXPECT_TRUE(started.empty());
}

// The whole way through the window with the real generator: the sample help file
// converted twice under two namespaces, both added to a collection, Create.
TEST_F(CollectionTab, TwoConvertedHelpFilesBecomeACollection)
{
    TARVEL_NEED_GENERATOR();
    const QString chm = sampleChm();
    ASSERT_TRUE(QFileInfo(chm).isFile()) << "the sample is built with the tests";
    TFrmQTMain& w = window();
    w.EdQtHelpGenerator->setText(qhelpgeneratorPath());
    QDir().mkpath(path(QStringLiteral("coll/docs")));
    for (const char* name : {"one", "two"}) {
        w.WMDropFiles({chm});
        w.EdQCH->setText(path(QStringLiteral("coll/docs/%1.qch").arg(QLatin1String(name))));
        w.edNamespace->setText(QStringLiteral("org.tarvel.%1").arg(QLatin1String(name)));
        w.EnableButtons();
        ASSERT_TRUE(clickAndWait(w.btnPublish));
        ASSERT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    }

    w.EdQHC->setText(qhc);
    for (const char* name : {"one", "two"}) {
        nextChoice = path(QStringLiteral("coll/docs/%1.qch").arg(QLatin1String(name)));
        w.btnAddFile->click();
    }
    EXPECT_EQ(listState(w), u"./docs/one.qch [./docs/two.qch]");
    w.edTitle->setText(QStringLiteral("Both samples"));
    ASSERT_TRUE(clickAndWait(w.btnCreateCollection));

    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_TRUE(QFileInfo(qhc).isFile()) << w.MeErrors->toPlainText().toStdString();
    EXPECT_EQ(registeredNamespaces(qhc), QStringList({"org.tarvel.one", "org.tarvel.two"}));
    EXPECT_EQ(w.MeErrors->toPlainText(), QString()) << "the generator's lines go once it succeeded";
    const QString assistant = FindAssistant(qhelpgeneratorPath());
    TARVEL_NEED(!assistant.isEmpty(), "Qt's Assistant");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (QStringList{assistant, QStringLiteral("-collectionFile"), qhc}));
}

// Qt help files dropped on the list join it after the selection, relative to
// the collection; a drop of anything else is refused there.
TEST_F(CollectionTab, QtHelpFilesDroppedOnTheListJoinIt)
{
    TFrmQTMain& w = window();
    w.EdQHC->setText(qhc);
    w.show();
    QWidget* target = w.lbCollectionFiles->viewport();
    const auto dragAndDrop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    };
    EXPECT_TRUE(dragAndDrop({QUrl::fromLocalFile(path(QStringLiteral("coll/a.qch"))),
                             QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))),
                             QUrl::fromLocalFile(path(QStringLiteral("other/B.QCH")))}));
    EXPECT_EQ(listState(w), u"a.qch [../other/B.QCH]");
    EXPECT_FALSE(dragAndDrop({QUrl::fromLocalFile(path(QStringLiteral("notes.txt")))}));
    EXPECT_FALSE(dragAndDrop({QUrl(QStringLiteral("https://example.org/c.qch"))}));
    EXPECT_EQ(listState(w), u"a.qch [../other/B.QCH]");
    EXPECT_EQ(buttonState(w), u"CRU-");
}
