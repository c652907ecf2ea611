// The end of a run in the window and the ways to stop one: Stop, Escape and the
// status line. Each stop leaves the output and the temporary folder as they were,
// whichever step it came in; the log's end is in sight after a long run.

#include "support/FakeGenerator.h"
#include "support/OddHelps.h"
#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "ui/StatusLine.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <cerrno>
#include <csignal>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class RunEnd : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        QDir().mkpath(path(QStringLiteral("in")));
        QDir().mkpath(path(QStringLiteral("out")));
        output = path(QStringLiteral("out/help.qch"));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    TFrmQTMain& prepared(const QByteArray& help, const QByteArray& generatorScript, bool useGenerator)
    {
        const QString chm = path(QStringLiteral("in/help.chm"));
        writeFile(chm, help);
        TFrmQTMain& w = window();
        w.EdQtHelpGenerator->setText(WriteFakeGenerator(path(QStringLiteral("qt/qhelpgenerator")), generatorScript));
        w.cbUseQhelpgenerator->setChecked(useGenerator);
        w.WMDropFiles({chm});
        w.EdQCH->setText(output);
        w.edNamespace->setText(QStringLiteral("org.example.help"));
        w.EnableButtons();
        return w;
    }

    QStringList tmpLeftovers() const
    {
        return QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString output;

private:
    QTemporaryDir m_tmp;
};

QString plain(QString caption)
{
    return caption.remove(u'&');
}

} // namespace

// Stop comes in while Tarvel's writer writes, while files are extracted for the
// generator, and while the generator runs; each time the earlier output stays
// byte for byte, the temporary folder is empty although "keep temporary files"
// is ticked, no folder is shown, and the status line says that it stopped.
TEST_F(RunEnd, AStopLeavesTheOutputAndTheTemporaryFolderAsTheyWere)
{
    const struct {
        const char* name;
        bool useGenerator;
        const char* stage; // the bar's text when the stop comes
        bool byEscape;     // Escape and Yes instead of the Stop button
    } cases[] = {
        {"Tarvel's writer", false, "Writing", false},
        {"extracting for the generator", true, "Extracting", true},
        {"the generator", true, "Generating", false},
    };
    const QString pidFile = path(QStringLiteral("generator.pid"));
    // It writes its output only after half a minute: stopped long before.
    const QByteArray generator =
        "echo $$ > '" + pidFile.toUtf8() + "'\necho 'Insert files...'\nsleep 30\nprintf new > \"$3\"\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(output, "the earlier output");
        QFile::remove(pidFile);
        opened.clear();
        questions.clear();
        TFrmQTMain& w = prepared(ManyPagesHelp(3000), generator, c.useGenerator);
        w.cbKeepTemp->setChecked(true);
        w.show();
        QApplication::setActiveWindow(&w);

        bool stopped = false;
        QElapsedTimer sinceStop;
        const auto stopNow = [&] {
            stopped = true;
            sinceStop.start();
            if (c.byEscape) {
                QTest::keyClick(&w, Qt::Key_Escape);
            } else {
                // Stop pressed from the keyboard: the focus must not wander off to Help.
                w.btnPublish->setFocus();
                QTest::keyClick(w.btnPublish, Qt::Key_Space);
            }
        };
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &w, [&] {
            if (stopped || !w.isRunning() || !w.pbProgress->format().startsWith(QLatin1String(c.stage)))
                return;
            // The generator is seen to run once it has printed its first line.
            if (QLatin1String(c.stage) == u"Generating" && !QFile::exists(pidFile))
                return;
            if (QLatin1String(c.stage) != u"Generating" && w.pbProgress->value() == 0)
                return;
            stopNow();
        });
        poll.start();
        ASSERT_TRUE(clickAndWait(w.btnPublish, 60000));
        poll.stop();

        ASSERT_TRUE(stopped) << "the run ended before the stop came: " << w.MeErrors->toPlainText().toStdString();
        EXPECT_LT(sinceStop.elapsed(), 5000) << "a stop acts at once";
        EXPECT_EQ(questions.size(), c.byEscape ? 1 : 0);
        EXPECT_EQ(readFile(output), "the earlier output");
        EXPECT_TRUE(tmpLeftovers().isEmpty()) << tmpLeftovers().join(u' ').toStdString();
        EXPECT_TRUE(opened.empty()) << "no folder is shown for a stopped run";
        EXPECT_NE(w.lastResultCode(), 0);
        EXPECT_TRUE(w.lbStatus->fullText().startsWith(u"Stopped after ")) << w.lbStatus->fullText().toStdString();
        EXPECT_EQ(w.MeErrors->toPlainText().split(u'\n').constLast(), u"Stopped");
        EXPECT_FALSE(w.btnOpenInAssistant->isVisible());
        EXPECT_EQ(plain(w.btnPublish->text()), u"Convert");
        EXPECT_TRUE(w.btnPublish->isEnabled());
        if (!c.byEscape) {
            EXPECT_TRUE(w.btnPublish->hasFocus())
                << "the focus is on "
                << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        }
        if (QLatin1String(c.stage) == u"Generating") {
            // The generator is gone, not left to finish unseen.
            const pid_t pid = readFile(pidFile).trimmed().toInt();
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(::kill(pid, 0) == -1 && errno == ESRCH) << "the generator " << pid << " still runs";
        }
    }
}

// Escape asks before it stops; No lets the run go on to its end.
TEST_F(RunEnd, EscapeAsksBeforeItStops)
{
    TFrmQTMain& w = prepared(ManyPagesHelp(20), "sleep 1\nprintf new > \"$3\"\n", true);
    w.show();
    QApplication::setActiveWindow(&w);
    answerYes = false;
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    w.btnPublish->click();
    ASSERT_TRUE(w.isRunning());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Stop the conversion?")});
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_EQ(readFile(output), "new");
    // Without a run Escape asks nothing.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(questions.size(), 1);
}

// After a long log the last line is in sight, also when the user looked at
// another tab meanwhile, unless the user scrolled up to read; long lines wrap
// instead of running off the right edge.
TEST_F(RunEnd, TheLogsEndIsInSightAfterALongRun)
{
    const QByteArray longLine = "qhelpgenerator says: " + QByteArray(300, 'x');
    const QByteArray script = "i=0; while [ $i -lt 300 ]; do echo \"Step $i...\"; i=$((i+1)); done\n"
                              "echo '"
                              + longLine
                              + "'\nsleep 1\n"
                                "i=0; while [ $i -lt 300 ]; do echo \"More $i...\"; i=$((i+1)); done\n"
                                "echo 'Documentation successfully generated.'\nprintf new > \"$3\"\n";
    for (const bool scrollUp : {false, true}) {
        SCOPED_TRACE(scrollUp ? "scrolled up" : "following");
        TFrmQTMain& w = prepared(ManyPagesHelp(20), script, true);
        w.show();
        bool scrolled = false;
        if (!scrollUp)
            w.pgMainOptions->setCurrentIndex(1);
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &w, [&] {
            if (scrollUp && !scrolled && w.MeErrors->toPlainText().contains(u"Step 299...")) {
                w.MeErrors->verticalScrollBar()->setValue(0);
                scrolled = true;
            }
        });
        poll.start();
        ASSERT_TRUE(clickAndWait(w.btnPublish));
        poll.stop();
        ASSERT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
        w.pgMainOptions->setCurrentIndex(0);
        QCoreApplication::processEvents();

        QPlainTextEdit* log = w.MeErrors;
        const QTextBlock lastShown = log->cursorForPosition(QPoint(4, log->viewport()->height() - 4)).block();
        if (scrollUp) {
            EXPECT_TRUE(scrolled);
            EXPECT_EQ(log->verticalScrollBar()->value(), 0) << "the user's place is kept";
        } else {
            EXPECT_EQ(lastShown.blockNumber(), log->document()->blockCount() - 1);
            EXPECT_EQ(lastShown.text(), u"qhelpgenerator: Documentation successfully generated.");
        }
        const QTextBlock wrapped = log->document()->findBlock(log->toPlainText().indexOf(u"says: xxx"));
        ASSERT_TRUE(wrapped.isValid());
        EXPECT_GT(wrapped.layout()->lineCount(), 1) << "a long line wraps";
        EXPECT_TRUE(w.lbStatus->fullText().startsWith(u"Converted in ")) << w.lbStatus->fullText().toStdString();
        closeWindow();
    }
}

// How a conversion ended is said in words and, for a warning or a failure, with
// an icon, not by a colour alone; numbers are written the English way in the
// English text whatever the locale, and a count of one is singular. The end
// disappears when another help file is taken.
TEST_F(RunEnd, TheStatusLineSaysHowItEndedInWordsWithAnIcon)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const struct {
        const char* name;
        QByteArray help;
        const char* namespaceText;
        TFrmQTMain::StatusKind kind;
        const char* status; // a regular expression
    } cases[] = {
        {"a damaged help", CutShortChm(40, 1000), "org.example.help", TFrmQTMain::StatusKind::Warning,
         "^Converted with losses in [0-9]+\\.[0-9] s: 5 of 40 files could not be read from the help file, 10 "
         "contents entries and keywords lost their page \\(see the log\\)\\. Written: 35 files, [0-9]+ contents "
         "entries, [0-9]+ keywords$"},
        {"a sound help of one page", CutShortChm(1, 0), "org.example.help", TFrmQTMain::StatusKind::Done,
         "^Converted in [0-9]+\\.[0-9] s: 1 file, 1 contents entry, 1 keyword$"},
        {"no namespace", CutShortChm(1, 0), "", TFrmQTMain::StatusKind::Failed,
         "^Failed after [0-9]+\\.[0-9] s: Please specify a namespace for the help file$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmQTMain& w = prepared(c.help, "exit 1\n", false);
        w.edNamespace->setText(QString::fromLatin1(c.namespaceText));
        w.show();
        ASSERT_TRUE(clickAndWait(w.btnPublish));
        EXPECT_EQ(w.statusKind(), c.kind);
        const QString status = w.lbStatus->fullText();
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.status)).match(status).hasMatch()) << status.toStdString();
        const bool withIcon = c.kind != TFrmQTMain::StatusKind::Done;
        EXPECT_EQ(w.lbStatusIcon->isVisible(), withIcon);
        EXPECT_EQ(!w.lbStatusIcon->pixmap().isNull(), withIcon);
        // A damaged help still gives a file to look at.
        EXPECT_EQ(w.btnShowInFolder->isVisible(), c.kind != TFrmQTMain::StatusKind::Failed);

        // Another help file: the end of this run is no longer shown.
        const QString other = path(QStringLiteral("in/other.chm"));
        writeFile(other, CutShortChm(1, 0));
        w.WMDropFiles({other});
        EXPECT_EQ(w.statusKind(), TFrmQTMain::StatusKind::None);
        EXPECT_FALSE(w.lbStatus->isVisible());
        EXPECT_FALSE(w.lbStatusIcon->isVisible());
        EXPECT_FALSE(w.btnShowInFolder->isVisible());
        EXPECT_FALSE(w.btnOpenInAssistant->isVisible());
        closeWindow();
    }
}

// A stop question that is still open when the run ends by itself goes away:
// there is nothing left to stop, and a late Yes must not act on the next run.
TEST_F(RunEnd, AStopQuestionGoesAwayWhenTheRunEndsFirst)
{
    const QString chm = path(QStringLiteral("in/help.chm"));
    writeFile(chm, ManyPagesHelp(20));
    WindowServices s = services();
    bool askedAndClosed = false;
    s.ask = [&](QWidget* parent, const QString& question) {
        // As the desktop's question: a message box of the window, named so.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Quennet Tarvel"), question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName(QStringLiteral("stopQuestion"));
        const bool yes = box.exec() == QMessageBox::Yes;
        askedAndClosed = true;
        return yes;
    };
    TFrmQTMain w(s);
    w.EdQtHelpGenerator->setText(
        WriteFakeGenerator(path(QStringLiteral("qt/qhelpgenerator")), "sleep 1\nprintf new > \"$3\"\n"));
    w.cbUseQhelpgenerator->setChecked(true);
    w.WMDropFiles({chm});
    w.EdQCH->setText(output);
    w.edNamespace->setText(QStringLiteral("org.example.help"));
    w.EnableButtons();
    w.show();
    QApplication::setActiveWindow(&w);
    // Should the question stay, it is answered No after a while, so that the
    // test ends and fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &w, [&w] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>())
            box->done(QMessageBox::No);
    });
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    QElapsedTimer clock;
    clock.start();
    w.btnPublish->click();
    ASSERT_TRUE(w.isRunning());
    QTimer::singleShot(50, &w, [&] {
        guard.start(30000);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ASSERT_TRUE(ended.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(askedAndClosed, 5000);
    EXPECT_LT(clock.elapsed(), 20000) << "the question went away with the run, not by the guard";
    EXPECT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_EQ(readFile(output), "new");
}
