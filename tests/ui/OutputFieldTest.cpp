// The output field: an empty one stays empty and keeps Convert grey; a relative
// name is taken in the folder outputs go to and shown whole; the folder the user
// chose for outputs is kept for later help files, also after a restart; a red
// line says why the output cannot be written there, and so does the check that
// the window and the batch line share; the collection entry the window added
// follows the output until the user edits the list; a help file that is not
// there leaves no fields of the one before.

#include "qthelp/run/ConversionSettings.h"
#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class OutputField : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        for (const char* name : {"docs/first.chm", "docs/second.chm", "docs/third.chm"}) {
            QDir().mkpath(path(QStringLiteral("docs")));
            writeFile(path(QString::fromLatin1(name)), "not really a help file");
        }
        QDir().mkpath(path(QStringLiteral("out")));
    }

    // Types text into the output field and leaves it, as the user does.
    void typeOutput(TFrmQTMain& w, const QString& text)
    {
        w.EdQCH->setText(text);
        w.EdQCH->setModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w.EdQCH, &out);
    }
};

} // namespace

TEST_F(OutputField, AnEmptyFieldStaysEmptyAndARelativeNameIsShownWhole)
{
    TFrmQTMain& w = window();
    w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
    w.edNamespace->setText(QStringLiteral("org.example"));
    ASSERT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/first.qch")));
    ASSERT_TRUE(w.btnPublish->isEnabled());

    // Emptied and Enter: no extension, no hidden ".qch", no run.
    w.EdQCH->clear();
    w.EdQCH->setModified(true);
    QTest::keyClick(w.EdQCH, Qt::Key_Return);
    EXPECT_EQ(w.EdQCH->text(), QString());
    EXPECT_FALSE(w.isRunning());
    EXPECT_FALSE(w.btnPublish->isEnabled());
    EXPECT_EQ(w.btnPublish->toolTip(), u"Name the output file.");
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral(".qch"))));
    EXPECT_FALSE(w.lbQCHProblem->isVisible());

    // Relative names are taken in the help's folder (where outputs go), never in
    // the process's working folder.
    const struct {
        const char* typed;
        QString shown;
    } cases[] = {
        {"book", path(QStringLiteral("docs/book.qch"))},
        {"  sub/../book.txt ", path(QStringLiteral("docs/book.qch"))},
        {"../out/book", path(QStringLiteral("out/book.qch"))},
        {"\"quoted name\"", path(QStringLiteral("out/quoted name.qch"))}, // now in out/, the folder just chosen
    };
    for (const auto& c : cases) {
        typeOutput(w, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.EdQCH->text(), c.shown) << c.typed;
        EXPECT_TRUE(w.btnPublish->isEnabled()) << c.typed;
    }
}

// Once an output was chosen or typed in another folder than the help's, later
// help files put their outputs there, also after a restart; an output beside
// the help file returns to the default. A kept folder that is gone is not used.
TEST_F(OutputField, TheChosenOutputFolderIsKept)
{
    {
        TFrmQTMain& w = window();
        w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
        nextChoice = path(QStringLiteral("out/first-book.qch"));
        w.EdQCH->button()->click();
        EXPECT_EQ(w.EdQCH->text(), nextChoice);
        EXPECT_EQ(w.outputFolder(), path(QStringLiteral("out")));
        w.WMDropFiles({path(QStringLiteral("docs/second.chm"))});
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("out/second.qch")));
        // The Save dialog opens in that folder, with the name.
        w.EdQCH->button()->click();
        EXPECT_EQ(choices.back().initial, path(QStringLiteral("out/second.qch")));
        closeWindow();
    }
    {
        TFrmQTMain& w = window();
        EXPECT_EQ(w.outputFolder(), path(QStringLiteral("out")));
        w.WMDropFiles({path(QStringLiteral("docs/third.chm"))});
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("out/third.qch")));
        // Typed beside the help: the default again.
        typeOutput(w, path(QStringLiteral("docs/third.qch")));
        EXPECT_EQ(w.outputFolder(), QString());
        w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/first.qch")));
        // Typed elsewhere: kept. A folder that has gone since is not used.
        QDir().mkpath(path(QStringLiteral("gone")));
        typeOutput(w, path(QStringLiteral("gone/x.qch")));
        EXPECT_EQ(w.outputFolder(), path(QStringLiteral("gone")));
        QDir(path(QStringLiteral("gone"))).removeRecursively();
        w.WMDropFiles({path(QStringLiteral("docs/second.chm"))});
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/second.qch")));
        closeWindow();
    }
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("OutputFolder")).toString(),
              path(QStringLiteral("gone")));
}

// The reason comes with the error, from the one check that the window and the
// batch line share; the window shows it under the field before Convert.
TEST_F(OutputField, AnOutputThatCannotBeWrittenSaysWhy)
{
    writeFile(path(QStringLiteral("afile")), "x");
    writeFile(path(QStringLiteral("out/readonly.qch")), "x");
    QFile(path(QStringLiteral("out/readonly.qch"))).setPermissions(QFile::ReadOwner);
    QDir().mkpath(path(QStringLiteral("out/folder.qch")));
    const struct {
        QString output;
        QString reason;
    } cases[] = {
        {path(QStringLiteral("no/such/x.qch")),
         QStringLiteral("the folder \"%1\" does not exist").arg(path(QStringLiteral("no/such")))},
        {path(QStringLiteral("afile/x.qch")),
         QStringLiteral("\"%1\" is not a folder").arg(path(QStringLiteral("afile")))},
        {path(QStringLiteral("out/readonly.qch")), QStringLiteral("the file is read-only")},
        {path(QStringLiteral("out/folder.qch")), QStringLiteral("it is a folder")},
        {path(QStringLiteral("out/fine.qch")), QString()},
    };
    TFrmQTMain& w = window();
    w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
    w.edNamespace->setText(QStringLiteral("org.example"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_EQ(OutputFileProblem(c.output), c.reason);
        ConversionSettings s = w.settingsFromControls();
        s.EdQCH = c.output;
        bool logSafe = false;
        const QString line = ConversionSettingsProblem(s, &logSafe);
        EXPECT_EQ(line, c.reason.isEmpty()
                            ? QString()
                            : QStringLiteral("Cannot create/overwrite output file \"%1\": %2").arg(c.output, c.reason));
        typeOutput(w, c.output);
        EXPECT_EQ(w.lbQCHProblem->isVisibleTo(&w), !c.reason.isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(w.lbQCHProblem->text(), QStringLiteral("Cannot write the output file: ") + c.reason);
        }
    }
}

// A docset is replaced whole: a help file inside the docset the window would
// write is refused by the same check, before anything is read.
TEST_F(OutputField, AHelpInsideTheDocsetItWouldReplaceIsRefused)
{
    const QString docset = path(QStringLiteral("out/book.docset"));
    const QString help = docset + QStringLiteral("/Contents/Resources/Documents/first.chm");
    QDir().mkpath(QFileInfo(help).path());
    QFile::copy(path(QStringLiteral("docs/first.chm")), help);
    TFrmQTMain& w = window();
    w.WMDropFiles({help});
    w.edNamespace->setText(QStringLiteral("org.example"));
    ConversionSettings s = w.settingsFromControls();
    s.EdQCH = docset;
    bool logSafe = false;
    EXPECT_TRUE(ConversionSettingsProblem(s, &logSafe).contains(QStringLiteral("lies in the output folder")))
        << ConversionSettingsProblem(s, &logSafe).toStdString();
    s.EdQCH = path(QStringLiteral("out/other.docset"));
    EXPECT_EQ(ConversionSettingsProblem(s, &logSafe), QString());
}

// The entry the window put into the empty collection list names the output the
// user settled on, until the user edits the list.
TEST_F(OutputField, TheFirstCollectionEntryFollowsTheOutput)
{
    TFrmQTMain& w = window();
    nextChoice = path(QStringLiteral("docs/first.chm"));
    w.edCHM->button()->click();
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"first.qch");

    nextChoice = path(QStringLiteral("out/First Book.qch"));
    w.EdQCH->button()->click();
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"../out/First Book.qch");
    typeOutput(w, QStringLiteral("book2"));
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"../out/book2.qch");

    // The user edits the list: from then on it is the user's.
    nextChoice = path(QStringLiteral("docs/other.qch"));
    w.btnAddFile->click();
    ASSERT_EQ(w.lbCollectionFiles->count(), 2);
    w.lbCollectionFiles->setCurrentRow(1);
    w.btnRemoveFile->click();
    typeOutput(w, path(QStringLiteral("out/book3.qch")));
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"../out/book2.qch");
}

// A typed help file that does not exist gets no Qt help fields: those of the
// help file before would be taken for its own.
TEST_F(OutputField, AMissingHelpFileLeavesNoFieldsOfTheOneBefore)
{
    TFrmQTMain& w = window();
    w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
    ASSERT_FALSE(w.edNamespace->text().isEmpty());
    w.edCHM->setText(path(QStringLiteral("docs/missing.chm")));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.edCHM, &out);
    for (QLineEdit* field : {w.edNamespace, w.edVirtualFolder, w.edCustomFilterName, w.edCustomFilterAttributes})
        EXPECT_EQ(field->text(), QString()) << field->objectName().toStdString();
    EXPECT_TRUE(w.lbCHMProblem->isVisibleTo(&w));
}
