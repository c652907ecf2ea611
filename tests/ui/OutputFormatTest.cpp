// The output's format in the window: the chooser beside the output field sets
// the field's extension and so the format the conversion writes; a typed
// extension chooses its format; a docset's "..." asks for the folder to put it
// in; the generator option is grey for a docset and the settings the window
// builds pass the conversion's own checks; a docset never joins the collection
// list; the choice is kept for later help files and after a restart; after a
// docset run the window offers no Qt Assistant.

#include "qthelp/run/ConversionSettings.h"
#include "support/FakeGenerator.h"
#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "ui/StatusLine.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class OutputFormatChoice : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        QDir().mkpath(path(QStringLiteral("docs")));
        QDir().mkpath(path(QStringLiteral("out")));
        for (const char* name : {"docs/first.chm", "docs/second.chm"})
            writeFile(path(QString::fromLatin1(name)), "not really a help file");
        generator = WriteFakeGenerator(path(QStringLiteral("qt/qhelpgenerator")), ": > \"$3\"\n");
    }

    // Types text into the output field and leaves it, as the user does.
    static void typeOutput(TFrmQTMain& w, const QString& text)
    {
        w.EdQCH->setText(text);
        w.EdQCH->setModified(true);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w.EdQCH, &out);
    }

    // Chooses the entry of the extension with the keyboard, as the user does
    // after tabbing to the chooser.
    static void chooseFormat(TFrmQTMain& w, const QString& extension)
    {
        const int wanted = w.cbOutputFormat->findData(extension);
        ASSERT_GE(wanted, 0) << extension.toStdString();
        while (w.cbOutputFormat->currentIndex() != wanted)
            QTest::keyClick(w.cbOutputFormat, w.cbOutputFormat->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }

    // The check that ends a conversion before anything is written, on the
    // settings the window would run with.
    static QString refusal(const TFrmQTMain& w)
    {
        bool logSafe = false;
        return ConversionSettingsProblem(w.settingsFromControls(), &logSafe);
    }

    QString generator;
};

QString currentExtension(const TFrmQTMain& w)
{
    return w.cbOutputFormat->currentData().toString();
}

} // namespace

// One entry per extension of the format table, named with its title; Tab goes
// from the output field to the chooser, and Alt+A to it; each choice sets the field's
// extension, the caption, the generator option, and the conversion's format,
// and the settings pass the conversion's checks with the generator ticked.
TEST_F(OutputFormatChoice, TheChooserSetsTheExtensionAndTheConversionsFormat)
{
    TFrmQTMain& w = window();
    ASSERT_EQ(w.cbOutputFormat->count(), 2);
    EXPECT_EQ(w.cbOutputFormat->itemText(0), u"Qt help file (.qch)");
    EXPECT_EQ(w.cbOutputFormat->itemText(1), u"Zeal docset (.docset)");
    QWidget* next = w.EdQCH->nextInFocusChain();
    while (next != w.EdQCH && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, w.cbOutputFormat) << "Tab from the output field reaches the format";
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(w.cbOutputFormat->hasFocus()) << "Alt+A reaches the format";

    w.EdQtHelpGenerator->setText(generator);
    w.cbUseQhelpgenerator->setChecked(true);
    w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
    w.edNamespace->setText(QStringLiteral("org.example"));
    const struct {
        const char* extension;
        QString output;
        OutputKind kind;
        const char* caption;
        const char* hint;
        bool generatorOption;
    } cases[] = {
        {".docset", path(QStringLiteral("docs/first.docset")), OutputKind::Docset,
         "&Output Zeal Docset (.DOCSET):", "Path and name of the DOCSET output folder", false},
        {".qch", path(QStringLiteral("docs/first.qch")), OutputKind::QchByGenerator,
         "&Output Qt Help File (.QCH):", "Path and name of the QCH output file", true},
        {".docset", path(QStringLiteral("docs/first.docset")), OutputKind::Docset,
         "&Output Zeal Docset (.DOCSET):", "Path and name of the DOCSET output folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        chooseFormat(w, QString::fromLatin1(c.extension));
        EXPECT_EQ(w.EdQCH->text(), c.output);
        EXPECT_EQ(w.lbQCH->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(w.EdQCH->toolTip(), QString::fromLatin1(c.hint));
        const ConversionSettings s = w.settingsFromControls();
        EXPECT_EQ(s.EdQCH, c.output);
        EXPECT_EQ(OutputChoiceOf(s).kind, c.kind);
        // The option stays ticked, grey with the reason, and is not passed on.
        EXPECT_TRUE(w.cbUseQhelpgenerator->isChecked());
        EXPECT_EQ(w.cbUseQhelpgenerator->isEnabled(), c.generatorOption);
        EXPECT_EQ(s.cbUseQhelpgenerator, c.generatorOption);
        EXPECT_EQ(w.cbUseQhelpgenerator->toolTip().startsWith(u"qhelpgenerator writes only Qt help files"),
                  !c.generatorOption);
        EXPECT_EQ(GeneratorOutputProblem(s), QString());
        EXPECT_EQ(refusal(w), QString());
        EXPECT_TRUE(w.btnPublish->isEnabled()) << w.btnPublish->toolTip().toStdString();
    }
    // Without a generator, a docset still converts: only the Qt help file needs it.
    w.EdQtHelpGenerator->setText(path(QStringLiteral("qt/none")));
    w.EnableButtons();
    EXPECT_TRUE(w.btnPublish->isEnabled()) << w.btnPublish->toolTip().toStdString();
    chooseFormat(w, QStringLiteral(".qch"));
    EXPECT_FALSE(w.btnPublish->isEnabled());
}

// A typed name with a format's extension (in any case) chooses that format; a
// name without one gets the chosen format's extension.
TEST_F(OutputFormatChoice, ATypedExtensionChoosesItsFormat)
{
    TFrmQTMain& w = window();
    w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
    const struct {
        QString typed;
        QString shown;
        const char* chosen;
    } cases[] = {
        {QStringLiteral("book.docset"), path(QStringLiteral("docs/book.docset")), ".docset"},
        {QStringLiteral("plain"), path(QStringLiteral("docs/plain.docset")), ".docset"}, // the chosen format's
        {QStringLiteral("../out/Book.QCH"), path(QStringLiteral("out/Book.qch")), ".qch"},
        {QStringLiteral("notes.txt"), path(QStringLiteral("out/notes.qch")), ".qch"},
        {QStringLiteral("\"BIG.DOCSET/\""), path(QStringLiteral("out/BIG.docset")), ".docset"},
        {QStringLiteral("other.qch"), path(QStringLiteral("out/other.qch")), ".qch"},
        // Typed whole, as the field shows it: still its format.
        {path(QStringLiteral("out/whole.docset")), path(QStringLiteral("out/whole.docset")), ".docset"},
        {path(QStringLiteral("out/whole.qch")), path(QStringLiteral("out/whole.qch")), ".qch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeOutput(w, c.typed);
        EXPECT_EQ(w.EdQCH->text(), c.shown);
        EXPECT_EQ(currentExtension(w), QString::fromLatin1(c.chosen));
        EXPECT_EQ(QLatin1String(OutputChoiceOf(w.settingsFromControls()).format().extension),
                  QString::fromLatin1(c.chosen));
    }
}

// A docset is a folder: an existing one may be replaced (no red line), a file
// of its name may not; "..." asks for the folder to put it in and keeps the
// name, and a chosen folder named like a docset is the output itself.
TEST_F(OutputFormatChoice, ADocsetsDotsAskForItsFolder)
{
    QDir().mkpath(path(QStringLiteral("out/first.docset/Contents")));
    writeFile(path(QStringLiteral("out/file.docset")), "x");
    TFrmQTMain& w = window();
    w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
    chooseFormat(w, QStringLiteral(".docset"));

    typeOutput(w, path(QStringLiteral("out/first.docset")));
    EXPECT_FALSE(w.lbQCHProblem->isVisibleTo(&w)) << w.lbQCHProblem->text().toStdString();
    typeOutput(w, path(QStringLiteral("out/file.docset")));
    EXPECT_TRUE(w.lbQCHProblem->isVisibleTo(&w));

    const struct {
        QString field;  // before the click
        QString answer; // the folder chosen; empty: cancelled
        QString initial;
        QString output;
    } cases[] = {
        {path(QStringLiteral("docs/first.docset")), path(QStringLiteral("out")), path(QStringLiteral("docs")),
         path(QStringLiteral("out/first.docset"))},
        {path(QStringLiteral("out/first.docset")), QString(), path(QStringLiteral("out")),
         path(QStringLiteral("out/first.docset"))},
        {path(QStringLiteral("docs/Book.docset")), path(QStringLiteral("out/first.docset")),
         path(QStringLiteral("docs")), path(QStringLiteral("out/first.docset"))},
        // The field's folder is gone: where the output was chosen last.
        {path(QStringLiteral("gone/x.docset")), path(QStringLiteral("docs/")), path(QStringLiteral("out")),
         path(QStringLiteral("docs/x.docset"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        w.EdQCH->setText(c.field);
        nextChoice = c.answer;
        w.EdQCH->button()->click();
        ASSERT_FALSE(choices.empty());
        EXPECT_TRUE(choices.back().folder);
        EXPECT_FALSE(choices.back().save);
        EXPECT_EQ(choices.back().initial, c.initial);
        EXPECT_EQ(w.EdQCH->text(), c.output);
    }
    EXPECT_EQ(w.outputFolder(), QString()) << "beside the help again";

    // A Qt help file's "..." is the save dialog of its extension.
    chooseFormat(w, QStringLiteral(".qch"));
    nextChoice = path(QStringLiteral("out/saved.qch"));
    w.EdQCH->button()->click();
    EXPECT_FALSE(choices.back().folder);
    EXPECT_TRUE(choices.back().save);
    EXPECT_EQ(choices.back().filter, u"Qt Help Files (*.qch)");
    EXPECT_EQ(choices.back().defaultSuffix, u"qch");
    EXPECT_EQ(w.EdQCH->text(), nextChoice);
}

// The entry the window puts into an empty collection list names a Qt help
// file, never a docset: none is added for a docset, and the entry added for a
// Qt help file stays as it is while the output is a docset.
TEST_F(OutputFormatChoice, ADocsetNeverJoinsTheCollection)
{
    TFrmQTMain& w = window();
    chooseFormat(w, QStringLiteral(".docset"));
    nextChoice = path(QStringLiteral("docs/first.chm"));
    w.edCHM->button()->click();
    EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/first.docset")));
    EXPECT_EQ(w.lbCollectionFiles->count(), 0);

    w.EdQHC->clear();
    chooseFormat(w, QStringLiteral(".qch"));
    nextChoice = path(QStringLiteral("docs/second.chm"));
    w.edCHM->button()->click();
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"second.qch");
    chooseFormat(w, QStringLiteral(".docset"));
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"second.qch");
    typeOutput(w, QStringLiteral("../out/renamed"));
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"second.qch");
    // A Qt help file again: the entry follows it again.
    chooseFormat(w, QStringLiteral(".qch"));
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"../out/renamed.qch");
}

// The choice holds for the next help file and after a restart, under its key.
TEST_F(OutputFormatChoice, TheChoiceIsRemembered)
{
    {
        TFrmQTMain& w = window();
        w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
        chooseFormat(w, QStringLiteral(".docset"));
        w.WMDropFiles({path(QStringLiteral("docs/second.chm"))});
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/second.docset")));
        w.EdQCH->clear();
        closeWindow();
    }
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("OutputFormat")).toString(),
              u"docset");
    {
        TFrmQTMain& w = window();
        EXPECT_EQ(currentExtension(w), u".docset");
        EXPECT_FALSE(w.cbUseQhelpgenerator->isEnabled());
        w.WMDropFiles({path(QStringLiteral("docs/first.chm"))});
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/first.docset")));
        chooseFormat(w, QStringLiteral(".qch"));
        closeWindow();
    }
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("OutputFormat")).toString(), u"qch");
    {
        // An output of another format than the key's, left in the field,
        // chooses its own.
        QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("OutputFormat"), QStringLiteral("qch"));
        QSettings(settingsFile, QSettings::IniFormat)
            .setValue(QStringLiteral("LastOutputFile"), path(QStringLiteral("out/kept.docset")));
        TFrmQTMain& w = window();
        EXPECT_EQ(currentExtension(w), u".docset");
        EXPECT_EQ(w.lbQCH->text(), u"&Output Zeal Docset (.DOCSET):");
        // An unknown word is the first format.
        closeWindow();
        QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("OutputFormat"), QStringLiteral("pdf"));
        QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("LastOutputFile"), QString());
        EXPECT_EQ(currentExtension(window()), u".qch");
    }
}

// A conversion to a docset with the generator option ticked: the run is not
// refused for the option and does not start the generator; Qt Assistant,
// offered after the Qt help file's run before, is not offered after it.
TEST_F(OutputFormatChoice, ADocsetRunNeitherStartsTheGeneratorNorOffersAssistant)
{
    const QString marker = path(QStringLiteral("generator-ran"));
    const QString help = path(QStringLiteral("docs/pages.chm"));
    writeFile(help, ManyPagesHelp(3));
    TFrmQTMain& w = window();
    w.EdQtHelpGenerator->setText(WriteFakeGenerator(path(QStringLiteral("qt/recording/qhelpgenerator")),
                                                    "touch '" + marker.toUtf8() + "'\n: > \"$3\"\n"));
    w.WMDropFiles({help});
    w.edNamespace->setText(QStringLiteral("org.example.pages"));

    // Tarvel's writer for the Qt help file, so that nothing runs the generator.
    ASSERT_TRUE(clickAndWait(w.btnPublish));
    ASSERT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_TRUE(w.btnOpenInAssistant->isVisibleTo(&w));
    EXPECT_TRUE(w.btnShowInFolder->isVisibleTo(&w));

    w.cbUseQhelpgenerator->setChecked(true);
    chooseFormat(w, QStringLiteral(".docset"));
    ASSERT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/pages.docset")));
    ASSERT_TRUE(w.btnPublish->isEnabled());
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    w.btnPublish->click();
    // While it runs the output and its format stay as they are.
    ASSERT_TRUE(w.isRunning());
    EXPECT_FALSE(w.cbOutputFormat->isEnabled());
    EXPECT_FALSE(w.EdQCH->isEnabled());
    ASSERT_TRUE(ended.wait(120000));
    EXPECT_TRUE(w.cbOutputFormat->isEnabled());
    EXPECT_FALSE(w.cbUseQhelpgenerator->isEnabled()) << "grey again after the run";
    const QString log = w.MeErrors->toPlainText();
    EXPECT_FALSE(log.contains(u"qhelpgenerator writes only")) << log.toStdString();
    EXPECT_FALSE(log.contains(u"Start qhelpgenerator")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the generator was started";
    EXPECT_FALSE(w.btnOpenInAssistant->isVisibleTo(&w));
    started.clear();
    w.btnOpenInAssistant->click();
    EXPECT_TRUE(started.empty());
}

// After a docset run that succeeded: Show in Folder shows the docset folder in
// its parent (or says where it is), Qt Assistant is not offered, and the
// collection list holds no docset.
TEST_F(OutputFormatChoice, AfterADocsetRunShowInFolderShowsTheDocset)
{
    const QString help = path(QStringLiteral("docs/pages.chm"));
    const QString docset = path(QStringLiteral("docs/pages.docset"));
    writeFile(help, ManyPagesHelp(3));
    TFrmQTMain& w = window();
    chooseFormat(w, QStringLiteral(".docset"));
    nextChoice = help;
    w.edCHM->button()->click();
    ASSERT_EQ(w.EdQCH->text(), docset);
    w.edNamespace->setText(QStringLiteral("org.example.pages"));
    ASSERT_TRUE(clickAndWait(w.btnPublish));
    ASSERT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_TRUE(QFileInfo(docset).isDir());
    EXPECT_TRUE(w.lbStatus->isVisibleTo(&w));
    EXPECT_FALSE(w.btnOpenInAssistant->isVisibleTo(&w));
    ASSERT_TRUE(w.btnShowInFolder->isVisibleTo(&w));
    EXPECT_EQ(w.btnShowInFolder->toolTip(), u"Shows the new Zeal docset in the file manager");
    w.btnShowInFolder->click();
    EXPECT_EQ(shownInFileManager, QStringList{docset});
    fileManagerFound = false;
    w.btnShowInFolder->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("No file manager was found to show pages.docset. It is in the "
                                                   "folder %1.")
                                        .arg(path(QStringLiteral("docs")))});
    EXPECT_EQ(w.lbCollectionFiles->count(), 0);
}
