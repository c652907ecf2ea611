// Conversions from the window: the sample help file with the real generator, the
// window's state while the run works, error colouring, closing during the
// extraction; and settings that only an interactive run writes.

#include "qthelp/run/CollectionRun.h"
#include "support/QchTables.h"
#include "support/ChmWriter.h"
#include "support/QchFile.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "ui/StatusLine.h"
#include "ui/WindowColours.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// The log's background once a run reported an error.
QColor errorBase(const QWidget* log)
{
    return ErrorBaseColour(QApplication::palette(log));
}

QStringList memoLines(const TFrmQTMain& w)
{
    return w.MeErrors->toPlainText().split(u'\n');
}

// The Qt help files a collection registers.
QStringList registeredFiles(const QString& qhc)
{
    QStringList files;
    for (const QStringList& row : QueryRows(qhc, QStringLiteral("SELECT FilePath FROM NamespaceTable")))
        files << QDir::cleanPath(QDir(QFileInfo(qhc).absolutePath()).absoluteFilePath(row[0]));
    return files;
}

// What the window looked like at one moment of a run.
struct Moment {
    bool fieldsEnabled;
    bool stopOffered; // Convert reads Stop and can be pressed
    bool busyCursor;
    int progressMax;
    int progressValue;
    QString progressText;
    QStringList log;
};

class InteractiveConversion : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        QDir().mkpath(path(QStringLiteral("out")));
        chm = path(QStringLiteral("in/sample.chm"));
        QDir().mkpath(path(QStringLiteral("in")));
        ASSERT_TRUE(QFile::copy(sampleChm(), chm));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    // The window with the sample dropped on it and its output in out/; the
    // generator writes the .qch unless Tarvel's writer is chosen.
    TFrmQTMain& prepared(const QString& generator, bool useGenerator = true)
    {
        TFrmQTMain& w = window();
        w.EdQtHelpGenerator->setText(generator);
        w.cbUseQhelpgenerator->setChecked(useGenerator);
        w.WMDropFiles({chm});
        w.EdQCH->setText(path(QStringLiteral("out/sample.qch")));
        w.EnableButtons();
        return w;
    }

    // Notes the window's state whenever the run lets events through.
    void watch(TFrmQTMain& w)
    {
        m_watch.setInterval(1);
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this, &w] {
            if (!w.isRunning())
                return;
            const QCursor* cursor = QApplication::overrideCursor();
            moments.push_back({w.edCHM->isEnabled() && w.gbOptions->isEnabled(),
                               w.btnPublish->isEnabled() && w.btnPublish->text().remove(u'&') == u"Stop",
                               cursor && cursor->shape() == Qt::BusyCursor, w.pbProgress->maximum(),
                               w.pbProgress->value(), w.pbProgress->isTextVisible() ? w.pbProgress->text() : QString(),
                               memoLines(w)});
        });
        m_watch.start();
    }

    QStringList tmpLeftovers() const
    {
        return QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString chm;
    std::vector<Moment> moments;

private:
    QTemporaryDir m_tmp;
    QTimer m_watch;
};

} // namespace

TEST_F(InteractiveConversion, TheSampleHelpFileBecomesAQtHelpFile)
{
    TARVEL_NEED_GENERATOR();
    for (const bool useGenerator : {false, true}) {
        SCOPED_TRACE(useGenerator ? "qhelpgenerator" : "Tarvel's writer");
        moments.clear();
        const QString output = path(QStringLiteral("out/sample.qch"));
        QFile::remove(output);
        TFrmQTMain& w = prepared(qhelpgeneratorPath(), useGenerator);
        ASSERT_TRUE(w.btnPublish->isEnabled());
        w.show();
        watch(w);
        const QString filesStage = useGenerator ? QStringLiteral("Extracting: ") : QStringLiteral("Writing: ");
        std::vector<int> barValues;
        const QMetaObject::Connection barWatch =
            QObject::connect(w.pbProgress, &QProgressBar::valueChanged, w.pbProgress, [&](int value) {
                if (w.pbProgress->format().startsWith(filesStage))
                    barValues.push_back(value);
            });
        ASSERT_TRUE(clickAndWait(w.btnPublish));
        QObject::disconnect(barWatch);

        const QStringList log = memoLines(w);
        ASSERT_EQ(w.lastResultCode(), 0) << log.join(u'\n').toStdString();
        const QStringList head{chm + QStringLiteral(" opened"),
                               QString(),
                               QStringLiteral("--- Qt help file settings ---"),
                               QString(),
                               QStringLiteral("namespace = org.tarvel.sample.1.0"),
                               QStringLiteral("virtual folder = sample"),
                               QStringLiteral("custom filter = Tarvel Sample"),
                               QStringLiteral("  filter attribute 1 = tarvel"),
                               QStringLiteral("  filter attribute 2 = sample"),
                               QString()};
        ASSERT_GT(log.size(), head.size());
        EXPECT_EQ(log.mid(0, head.size()), head);
        if (useGenerator) {
            EXPECT_EQ(log.value(head.size()), QStringLiteral("Start qhelpgenerator"));
            // Then only the generator's own lines: the progress bar adds none.
            for (const QString& line : log.mid(head.size() + 1))
                EXPECT_TRUE(line.startsWith(u"qhelpgenerator: ")) << line.toStdString();
            EXPECT_EQ(log.constLast(), u"qhelpgenerator: Documentation successfully generated.");
        } else {
            EXPECT_EQ(
                log.mid(head.size()),
                QStringList({QStringLiteral("Write the Qt help file sample.qch (Tarvel's writer)"),
                             QStringLiteral("Qt help file written: 13 files, 13 contents entries, 15 keywords")}));
        }
        EXPECT_NE(w.MeErrors->palette().color(QPalette::Base), errorBase(w.MeErrors));

        QchFile qch;
        ASSERT_TRUE(qch.read(output)) << qch.error().toStdString();
        EXPECT_EQ(qch.nameSpace, u"org.tarvel.sample.1.0");
        EXPECT_EQ(qch.virtualFolder, u"sample");
        EXPECT_FALSE(qch.files.empty());
        EXPECT_FALSE(qch.contents.empty());
        EXPECT_TRUE(tmpLeftovers().isEmpty()) << tmpLeftovers().join(u' ').toStdString();

        // While it worked: the fields off, Stop offered, the busy cursor on, and
        // with the generator the bar waiting for it. (So small a help is written
        // before the window looks; tests of a larger one see the files counted.)
        if (useGenerator) {
            ASSERT_FALSE(moments.empty());
        }
        bool sawGenerator = false;
        for (const Moment& m : moments) {
            EXPECT_FALSE(m.fieldsEnabled);
            EXPECT_TRUE(m.stopOffered);
            EXPECT_TRUE(m.busyCursor);
            // The bar says what it waits for while the generator works.
            if (m.progressText == u"Generating the Qt help file") {
                sawGenerator = true;
                EXPECT_TRUE(m.log.contains(QStringLiteral("Start qhelpgenerator")));
            }
        }
        EXPECT_EQ(sawGenerator, useGenerator);
        // Every value the bar took among the files: up to full, never back.
        ASSERT_FALSE(barValues.empty());
        EXPECT_EQ(barValues.back(), 1000);
        EXPECT_TRUE(std::is_sorted(barValues.begin(), barValues.end()));

        // Afterwards the fields are back, and the end is plain to see: how long
        // it took and what the file holds, with the file's two buttons.
        EXPECT_TRUE(w.edCHM->isEnabled());
        EXPECT_EQ(w.btnPublish->text().remove(u'&'), u"Convert");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(w.pbProgress->isVisible());
        ASSERT_TRUE(w.lbStatus->isVisible());
        const QString status = w.lbStatus->fullText();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Converted in [0-9.,]+ s: [0-9,.]+ files, [0-9,.]+ "
                                                      "contents entries, [0-9,.]+ keywords$"))
                        .match(status)
                        .hasMatch())
            << status.toStdString();
        if (!useGenerator) {
            EXPECT_TRUE(status.endsWith(u": 13 files, 13 contents entries, 15 keywords")) << status.toStdString();
        }
        ASSERT_TRUE(w.btnShowInFolder->isVisible());
        w.btnShowInFolder->click();
        EXPECT_EQ(shownInFileManager, QStringList{output});
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        // Without a file manager the user is told so, and where the file is.
        fileManagerFound = false;
        w.btnShowInFolder->click();
        fileManagerFound = true;
        EXPECT_EQ(messages, QStringList{QStringLiteral("No file manager was found to show sample.qch. The file is in "
                                                       "the folder %1.")
                                            .arg(path(QStringLiteral("out")))});
        messages.clear();
        ASSERT_TRUE(w.btnOpenInAssistant->isVisible());
        const QString assistant = FindAssistant(w.EdQtHelpGenerator->text());
        TARVEL_NEED(!assistant.isEmpty(), "Qt's Assistant");
        QString firstPage;
        for (const QchFile::ContentsEntry& entry : qch.contents)
            if (firstPage.isEmpty())
                firstPage = entry.ref;
        started.clear();
        w.btnOpenInAssistant->click();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        ASSERT_EQ(started.size(), 1u);
        ASSERT_EQ(started[0].size(), 5);
        EXPECT_EQ(started[0].mid(0, 2), (QStringList{assistant, QStringLiteral("-collectionFile")}));
        // At the help's first page.
        EXPECT_EQ(started[0].mid(3),
                  (QStringList{QStringLiteral("-showUrl"),
                               QStringLiteral("qthelp://org.tarvel.sample.1.0/sample/") + firstPage}));
        // Assistant gets a collection of its own that holds the new file alone.
        EXPECT_EQ(registeredFiles(started[0][2]), QStringList{output});
        // A second click while that Assistant runs shows the file in it, through
        // its remote control, instead of starting another.
        w.btnOpenInAssistant->click();
        EXPECT_EQ(started.size(), 1u);
        ASSERT_EQ(toldAssistant.size(), 1u);
        EXPECT_EQ(toldAssistant[0],
                  (QStringList{QStringLiteral("unregister ") + output, QStringLiteral("register ") + output,
                               QStringLiteral("setSource qthelp://org.tarvel.sample.1.0/sample/") + firstPage,
                               QStringLiteral("syncContents")}));
        // Once the user closed it, the next click starts one again.
        assistantRuns = false;
        w.btnOpenInAssistant->click();
        EXPECT_EQ(started.size(), 2u);
        toldAssistant.clear();
        assistantRuns = false;
        shownInFileManager.clear();
    }
}

TEST_F(InteractiveConversion, TheGeneratorsLinesReachTheLogWhileItRuns)
{
    const QString generator =
        WriteFakeGenerator(path(QStringLiteral("fake/qhelpgenerator")),
                           kReadProjectFiles + QByteArray("echo first\nsleep 1\necho second\n: > \"$3\"\n"));
    TFrmQTMain& w = prepared(generator);
    watch(w);
    ASSERT_TRUE(clickAndWait(w.btnPublish));
    ASSERT_EQ(w.lastResultCode(), 0) << memoLines(w).join(u'\n').toStdString();
    ASSERT_TRUE(memoLines(w).contains(QStringLiteral("qhelpgenerator: second")));
    const bool sawFirstAlone = std::any_of(moments.begin(), moments.end(), [](const Moment& m) {
        return m.log.contains(QStringLiteral("qhelpgenerator: first"))
               && !m.log.contains(QStringLiteral("qhelpgenerator: second"));
    });
    EXPECT_TRUE(sawFirstAlone) << "the first line was shown before the generator ended";
}

TEST_F(InteractiveConversion, AnErrorColoursTheLogUntilTheNextRun)
{
    const QString generator = WriteFakeGenerator(path(QStringLiteral("fake/qhelpgenerator")), ": > \"$3\"\nexit 0\n");
    TFrmQTMain& w = prepared(generator);
    w.edNamespace->clear();
    ASSERT_TRUE(clickAndWait(w.btnPublish));
    EXPECT_EQ(memoLines(w), QStringList{QStringLiteral("Please specify a namespace for the help file")});
    EXPECT_EQ(w.MeErrors->palette().color(QPalette::Base), errorBase(w.MeErrors));
    // The status line says that it failed and why.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Failed after [0-9.,]+ s: Please specify a namespace for the "
                                                  "help file$"))
                    .match(w.lbStatus->fullText())
                    .hasMatch())
        << w.lbStatus->fullText().toStdString();
    EXPECT_FALSE(w.btnOpenInAssistant->isVisible());
    EXPECT_FALSE(w.btnShowInFolder->isVisible());
    EXPECT_TRUE(w.edCHM->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The next run starts with a clean log in the usual colour, and shows a kept folder.
    w.edNamespace->setText(QStringLiteral("org.example"));
    w.cbKeepTemp->setChecked(true);
    ASSERT_TRUE(clickAndWait(w.btnPublish));
    EXPECT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_EQ(memoLines(w).constFirst(), chm + QStringLiteral(" opened"));
    EXPECT_NE(w.MeErrors->palette().color(QPalette::Base), errorBase(w.MeErrors));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).isDir());
    EXPECT_TRUE(memoLines(w).contains(QStringLiteral("Temporary folder: ") + opened[0].toLocalFile()));
    QDir(QFileInfo(opened[0].toLocalFile()).absolutePath()).removeRecursively();
}

// Closing the window during a run asks first. No: the run goes on and succeeds.
// Yes, while files are extracted: the run stops there, the generator never
// starts, no output, nothing left behind; then the program may end.
TEST_F(InteractiveConversion, ClosingDuringARunAsksAndStopsTheRun)
{
    const QString ran = path(QStringLiteral("generator-ran"));
    const QString generator = WriteFakeGenerator(path(QStringLiteral("fake/qhelpgenerator")),
                                                 ": > '" + ran.toUtf8() + "'\n: > \"$3\"\nexit 0\n");
    TFrmQTMain& w = prepared(generator);
    w.show();
    QSignalSpy closed(&w, &TFrmQTMain::closed);

    answerYes = false;
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    w.btnPublish->click();
    ASSERT_TRUE(w.isRunning());
    w.close();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(w.lastResultCode(), 0) << memoLines(w).join(u'\n').toStdString();
    EXPECT_EQ(closed.size(), 0);
    QFile::remove(ran);
    QFile::remove(path(QStringLiteral("out/sample.qch")));

    // A help of many pages, so that the extraction is still going when the
    // window hears of it.
    writeFile(chm, ManyPagesHelp(3000));
    w.WMDropFiles({chm});
    w.EdQCH->setText(path(QStringLiteral("out/sample.qch")));
    w.edNamespace->setText(QStringLiteral("org.example.many"));
    answerYes = true;
    bool closedWhileExtracting = false;
    const QMetaObject::Connection atFirstFiles =
        QObject::connect(w.pbProgress, &QProgressBar::valueChanged, &w, [&](int value) {
            if (!closedWhileExtracting && value > 0 && value < 1000
                && w.pbProgress->format().startsWith(u"Extracting")) {
                closedWhileExtracting = true;
                w.close();
                EXPECT_EQ(closed.size(), 0) << "the run has yet to clean up";
            }
        });
    w.btnPublish->click();
    ASSERT_TRUE(closed.wait(60000));
    QObject::disconnect(atFirstFiles);

    EXPECT_TRUE(closedWhileExtracting);
    EXPECT_TRUE(w.CloseRequested);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(w.isVisible());
    const QStringList log = memoLines(w);
    EXPECT_EQ(log.constFirst(), chm + QStringLiteral(" opened"));
    EXPECT_FALSE(log.contains(QStringLiteral("Start qhelpgenerator"))) << log.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(ran));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/sample.qch"))));
    EXPECT_NE(w.lastResultCode(), 0);
    EXPECT_TRUE(tmpLeftovers().isEmpty()) << tmpLeftovers().join(u' ').toStdString();
    EXPECT_NE(w.MeErrors->palette().color(QPalette::Base), errorBase(w.MeErrors)) << "closing is no error";
}

// A help file dropped while a run works would change the fields under it.
TEST_F(InteractiveConversion, DropsAreRefusedWhileARunWorks)
{
    const QString generator = WriteFakeGenerator(path(QStringLiteral("fake/qhelpgenerator")), ": > \"$3\"\nexit 0\n");
    TFrmQTMain& w = prepared(generator);
    const QString other = path(QStringLiteral("in/other.chm"));
    writeFile(other, "x");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(other)});
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    w.btnPublish->click();
    ASSERT_TRUE(w.isRunning());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    const bool enterAccepted = enter.isAccepted();
    w.WMDropFiles({other});
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_FALSE(enterAccepted);
    EXPECT_EQ(w.edCHM->text(), chm);
    w.WMDropFiles({other});
    EXPECT_EQ(w.edCHM->text(), other) << "after the run drops are taken again";
}

// A window closed with no run going on may end the program at once.
TEST_F(InteractiveConversion, ClosingAnIdleWindowEndsAtOnce)
{
    TFrmQTMain& w = window();
    w.show();
    QSignalSpy closed(&w, &TFrmQTMain::closed);
    w.close();
    EXPECT_EQ(closed.size(), 1);
}

// Only the window writes the settings back; a batch run never does.
TEST_F(InteractiveConversion, SettingsAreWrittenOnlyByAnInteractiveRun)
{
    TarvelRunner user(qhelpgeneratorPath());
    const QString settings = user.configDir() + QStringLiteral("/BRELLIN/Tarvel.conf");
    const QByteArray before = readFile(settings);
    ASSERT_FALSE(before.isEmpty());
    const TarvelRunner::Result r = user.run({chm, QStringLiteral("-o"), path(QStringLiteral("out/batch.qch"))});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(readFile(settings), before) << "a batch run leaves the settings as they were";

    // The window, started and ended on the same settings, writes all three values.
    settingsFile = settings;
    window();
    closeWindow();
    QSettings s(settings, QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("qhelpgenerator")).toString(), qhelpgeneratorPath());
    EXPECT_TRUE(s.contains(QStringLiteral("CollectionFile")));
    EXPECT_TRUE(s.contains(QStringLiteral("CollectionFileList")));
}
