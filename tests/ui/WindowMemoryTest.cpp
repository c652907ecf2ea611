// What the window remembers and how its fields and choosers say what they do:
// the last help file and output, the Qt help fields typed per help file, the
// last folder of each chooser; a typed or pasted source path, the red line for
// a missing help file, the Save dialog for the output, drags that are refused
// while dragging, and the keyboard.

#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <map>

using namespace tarvel;
using namespace tarvel::test;

namespace {

void leave(QWidget* edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// A file that is no help file: its fields come from its name.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, "not a help file");
}

QStringList fields(const TFrmQTMain& w)
{
    return {w.edNamespace->text(), w.edVirtualFolder->text(), w.edCustomFilterName->text(),
            w.edCustomFilterAttributes->text()};
}

using WindowMemory = WindowFixture;

} // namespace

// After a restart the convert tab is as it was left: the help file, its output
// and the fields the user typed for it; the fields stay with their help file
// when another one is taken, and a help file's own qthelp.config.txt wins.
TEST_F(WindowMemory, FieldsAndFilesSurviveARestart)
{
    const QString book = path(QStringLiteral("docs/Book.chm"));
    const QString other = path(QStringLiteral("docs/Other.chm"));
    const QString sample = path(QStringLiteral("docs/sample.chm"));
    touch(book);
    touch(other);
    QFile::copy(sampleChm(), sample);

    TFrmQTMain& w = window();
    w.WMDropFiles({book});
    ASSERT_EQ(fields(w), QStringList({"Book", "doc", "", "book"}));
    w.edNamespace->setText(QStringLiteral("com.example.book.2"));
    w.edCustomFilterName->setText(QStringLiteral("Book 2"));
    w.EdQCH->setText(path(QStringLiteral("out/book-2.qch")));
    // Another help file has its own fields; coming back brings the typed ones.
    w.WMDropFiles({other});
    EXPECT_EQ(fields(w), QStringList({"Other", "doc", "", "other"}));
    w.WMDropFiles({book});
    EXPECT_EQ(fields(w), QStringList({"com.example.book.2", "doc", "Book 2", "book"}));
    // The sample's own configuration file wins over what is typed for it.
    w.WMDropFiles({sample});
    w.edNamespace->setText(QStringLiteral("typed.over.the.config"));
    w.WMDropFiles({book});
    w.EdQCH->setText(path(QStringLiteral("out/book-2.qch")));
    closeWindow();

    TFrmQTMain& again = window();
    EXPECT_EQ(again.edCHM->text(), book);
    EXPECT_EQ(again.EdQCH->text(), path(QStringLiteral("out/book-2.qch")));
    EXPECT_EQ(fields(again), QStringList({"com.example.book.2", "doc", "Book 2", "book"}));
    again.WMDropFiles({sample});
    EXPECT_EQ(again.edNamespace->text(), u"org.tarvel.sample.1.0");
    // Fields set back to what the help gives by itself are forgotten.
    again.WMDropFiles({book});
    again.edNamespace->setText(QStringLiteral("Book"));
    again.edCustomFilterName->clear();
    closeWindow();
    QSettings stored(settingsFile, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("LastHelpFile")).toString(), book);
    EXPECT_EQ(stored.value(QStringLiteral("HelpFields/size")).toInt(), 0);
}

// Each chooser opens where the field points; with an empty field, where that
// chooser was last closed, also after a restart.
TEST_F(WindowMemory, EachChooserRemembersItsFolder)
{
    QDir().mkpath(path(QStringLiteral("helps")));
    QDir().mkpath(path(QStringLiteral("outputs")));
    TFrmQTMain& w = window();
    nextChoice = path(QStringLiteral("helps/a.chm"));
    w.edCHM->button()->click();
    w.EdQCH->clear();
    nextChoice = path(QStringLiteral("outputs/a.qch"));
    w.EdQCH->button()->click();
    EXPECT_TRUE(choices.back().save) << "the output is chosen with a Save dialog";
    EXPECT_EQ(choices.back().defaultSuffix, u"qch");
    closeWindow();

    {
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("LastHelpFile"), QString());
        s.setValue(QStringLiteral("LastOutputFile"), QString());
    }
    TFrmQTMain& again = window();
    nextChoice.clear();
    again.edCHM->button()->click();
    EXPECT_EQ(choices.back().initial, path(QStringLiteral("helps")));
    again.EdQCH->button()->click();
    EXPECT_EQ(choices.back().initial, path(QStringLiteral("outputs")));
    // A field that points somewhere wins.
    again.EdQCH->setText(path(QStringLiteral("helps/b.qch")));
    again.EdQCH->button()->click();
    EXPECT_EQ(choices.back().initial, path(QStringLiteral("helps/b.qch")));
    // A chooser never closed with a file has nothing to remember.
    again.edIcon->button()->click();
    EXPECT_EQ(choices.back().initial, QString());
}

// A typed or pasted path is taken when the field is left, as a chosen one; a
// help file that does not exist gets a red line under the field, and Convert
// says why it is grey.
TEST_F(WindowMemory, ATypedPathIsTakenAndAMissingOneIsShown)
{
    const QString book = path(QStringLiteral("typed/My Book.chm"));
    touch(book);
    TFrmQTMain& w = window();
    w.cbUseQhelpgenerator->setChecked(false);
    ASSERT_FALSE(w.btnPublish->isEnabled());
    EXPECT_EQ(w.btnPublish->toolTip(), u"Choose the help file to convert.");

    const struct {
        QString typed;
        QString taken;
    } pasted[] = {
        {book, book},
        {QStringLiteral("  \"%1\"  ").arg(book), book},
        {QUrl::fromLocalFile(book).toString(), book},
    };
    for (const auto& p : pasted) {
        w.edCHM->setText(QString());
        leave(w.edCHM);
        w.edCHM->setText(p.typed);
        leave(w.edCHM);
        EXPECT_EQ(w.edCHM->text(), p.taken) << p.typed.toStdString();
        EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("typed/My Book.qch"))) << p.typed.toStdString();
        EXPECT_EQ(w.edNamespace->text(), u"My.Book") << p.typed.toStdString();
        EXPECT_FALSE(w.lbCHMProblem->isVisibleTo(&w));
        EXPECT_TRUE(w.btnPublish->isEnabled());
        EXPECT_EQ(w.btnPublish->toolTip(), QString());
    }
    // Like a chosen one, the first help file also names the collection.
    EXPECT_EQ(w.EdQHC->text(), path(QStringLiteral("typed/My Book.qhc")));

    const QString missing = path(QStringLiteral("typed/gone.chm"));
    w.edCHM->setText(missing);
    leave(w.edCHM);
    const QString line = QStringLiteral("Help file \"%1\" not found.").arg(missing);
    EXPECT_TRUE(w.lbCHMProblem->isVisibleTo(&w));
    EXPECT_EQ(w.lbCHMProblem->text(), line);
    EXPECT_FALSE(w.btnPublish->isEnabled());
    EXPECT_EQ(w.btnPublish->toolTip(), line);
    // Once the file is there, leaving the field again clears the line.
    touch(missing);
    w.edCHM->setText(QStringLiteral("%1").arg(missing) + u' ');
    leave(w.edCHM);
    EXPECT_FALSE(w.lbCHMProblem->isVisibleTo(&w));
    EXPECT_TRUE(w.btnPublish->isEnabled());

    // The generator, when it is chosen to write the file, must be there.
    w.cbUseQhelpgenerator->setChecked(true);
    w.EdQtHelpGenerator->setText(path(QStringLiteral("nowhere/qhelpgenerator")));
    w.EnableButtons();
    EXPECT_FALSE(w.btnPublish->isEnabled());
    EXPECT_TRUE(w.btnPublish->toolTip().startsWith(u"qhelpgenerator was not found"))
        << w.btnPublish->toolTip().toStdString();
}

// A drag that carries no help file is refused while it is dragged.
TEST_F(WindowMemory, DragsWithoutAHelpFileAreRefused)
{
    const QString text = path(QStringLiteral("notes.txt"));
    const QString help = path(QStringLiteral("Guide.chm"));
    touch(text);
    touch(help);
    TFrmQTMain& w = window();
    const struct {
        QList<QUrl> urls;
        bool accepted;
    } drags[] = {
        {{QUrl::fromLocalFile(text)}, false},
        {{QUrl(QStringLiteral("https://example.org/Guide.chm"))}, false},
        {{}, false},
        {{QUrl::fromLocalFile(text), QUrl::fromLocalFile(help)}, true},
    };
    for (const auto& d : drags) {
        QMimeData mime;
        mime.setUrls(d.urls);
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        EXPECT_EQ(enter.isAccepted(), d.accepted) << d.urls.size();
        QDragMoveEvent move(QPoint(410, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &move);
        EXPECT_EQ(move.isAccepted(), d.accepted) << d.urls.size();
    }
}

// Every tab, button and field has an Alt letter, none twice among what one tab
// shows; Alt+letter reaches the control, Enter in a field converts.
TEST_F(WindowMemory, TheKeyboardReachesEveryControl)
{
    TFrmQTMain& w = window();
    const auto letterOf = [](const QString& caption) {
        const qsizetype at = caption.indexOf(u'&');
        return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toUpper() : QChar();
    };
    std::map<QChar, QString> tabLetters;
    for (int i = 0; i < w.pgMainOptions->count(); ++i) {
        const QChar letter = letterOf(w.pgMainOptions->tabText(i));
        ASSERT_FALSE(letter.isNull()) << w.pgMainOptions->tabText(i).toStdString();
        EXPECT_TRUE(tabLetters.emplace(letter, w.pgMainOptions->tabText(i)).second);
    }
    for (QWidget* tab : {w.tabStart, w.tabCollection, w.tabConfig}) {
        std::map<QChar, QString> letters = tabLetters;
        QStringList captions;
        for (QAbstractButton* b : tab->findChildren<QAbstractButton*>())
            if (!b->text().isEmpty() && b->text() != u"...")
                captions << b->text();
        for (QLabel* l : tab->findChildren<QLabel*>())
            if (l->buddy())
                captions << l->text();
        captions << (tab == w.tabStart ? QStringLiteral("S&top") : QString());
        for (const QString& caption : captions) {
            if (caption.isEmpty())
                continue;
            const QChar letter = letterOf(caption);
            EXPECT_FALSE(letter.isNull()) << "no Alt letter: " << caption.toStdString();
            const auto [at, fresh] = letters.emplace(letter, caption);
            EXPECT_TRUE(fresh) << caption.toStdString() << " and " << at->second.toStdString();
        }
    }

    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(w.pgMainOptions->currentWidget(), w.tabCollection);
    QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(w.edTitle->hasFocus());
    QTest::keyClick(&w, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(w.pgMainOptions->currentWidget(), w.tabStart);
    QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(w.edNamespace->hasFocus());

    // Enter with Convert grey does nothing; with Convert ready it converts.
    QTest::keyClick(w.edNamespace, Qt::Key_Return);
    EXPECT_FALSE(w.isRunning());
    const QString help = path(QStringLiteral("k/help.chm"));
    writeFile(help, ManyPagesHelp(3));
    w.cbUseQhelpgenerator->setChecked(false);
    w.WMDropFiles({help});
    QSignalSpy ended(&w, &TFrmQTMain::runFinished);
    QTest::keyClick(w.edNamespace, Qt::Key_Return);
    EXPECT_TRUE(w.isRunning() || !ended.isEmpty());
    ASSERT_TRUE(ended.size() == 1 || ended.wait(60000));
    EXPECT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("k/help.qch"))).isFile());
}
