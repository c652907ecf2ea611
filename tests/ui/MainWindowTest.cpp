// The window's controls, button rules, choosers, leave handlers, drops, help
// button and settings, driven under the offscreen platform.

#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// A caption as it reads: without the "&" that marks its Alt letter.
QString plain(QString caption)
{
    // QString::remove drops every ampersand, so a caption with a doubled "&&" for a literal
    // ampersand loses both of them; the captions compared here have none.
    return caption.remove(u'&');
}

// The caption of the label that names a control.
QString labelOf(QWidget* window, QWidget* control)
{
    // findChildren searches all descendants, not only direct children, so labels inside tabs and
    // group boxes are found; the first label whose buddy is the control wins. When none matches,
    // the empty string makes the caption check fail instead of crashing.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == control)
            return plain(label->text());
    return QString();
}

// Sends a tab-reason focus-out straight to the widget with sendEvent, so whatever the edit does on
// losing focus has finished when this returns, and real keyboard focus never moves under the
// offscreen platform.
void leave(QWidget* edit)
{
    // The event lives on the stack; sendEvent delivers it synchronously and does not take
    // ownership.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// Creates the containing folder first, so paths under folders that do not exist yet, such as
// "in/help.chm", can be written. The default content is one byte, so the file is not empty.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, bytes);
}

// Row -1 leaves the list with no current item, which is how the button table below models "nothing
// selected".
void select(QListWidget* list, int row)
{
    list->setCurrentRow(row);
}

} // namespace

using MainWindow = WindowFixture;

// The first start opens at 907 by 613, or at what the screen holds of it (the
// test platform's screen is 800 by 600).
TEST_F(MainWindow, OpensAt907By613OrWhatTheScreenHoldsWithThreeTabs)
{
    TFrmQTMain& w = window();
    EXPECT_EQ(w.windowTitle(), u"Quennet Tarvel");
    // The expected size is 907 by 613 clipped to the available area less 16 wide and 48 high. With
    // the 800 by 600 screen, room is 784 by 552, and boundedTo keeps the smaller value in each
    // dimension, giving 784 by 552.
    const QSize room = w.screen()->availableGeometry().size() - QSize(16, 48);
    EXPECT_EQ(w.size(), QSize(907, 613).boundedTo(room));
    // ASSERT rather than EXPECT, so the tabText calls below never index a tab that is not there.
    ASSERT_EQ(w.pgMainOptions->count(), 3);
    EXPECT_EQ(plain(w.pgMainOptions->tabText(0)), u"Convert HTML Help to Qt Help");
    EXPECT_EQ(plain(w.pgMainOptions->tabText(1)), u"Create Collection File");
    EXPECT_EQ(plain(w.pgMainOptions->tabText(2)), u"Program Options");
    EXPECT_EQ(w.pgMainOptions->currentIndex(), 0);
    // The logo must be loaded and must fit inside the bounds; a smaller scaled pixmap also passes.
    EXPECT_FALSE(w.imgLogo->pixmap().isNull());
    EXPECT_LE(w.imgLogo->pixmap().width(), 241);
    EXPECT_LE(w.imgLogo->pixmap().height(), 249);
    // Unlike the logo, the info label's width is pinned exactly.
    EXPECT_EQ(w.lbInfo->width(), 218);
}

TEST_F(MainWindow, AboutLabelCarriesTheVersionTheCopyrightAndALink)
{
    TFrmQTMain& w = window();
    const QString text = w.lbInfo->text();
    // Rich text and openExternalLinks together let the link in the label open in the desktop's
    // browser without a handler in the window.
    EXPECT_EQ(w.lbInfo->textFormat(), Qt::RichText);
    EXPECT_TRUE(w.lbInfo->openExternalLinks());
    EXPECT_TRUE(text.contains(u"<b>Tarvel 0.1.0</b>")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Brought to you by the makers of <b>Quennet</b>, an authoring tool for help files, "
                              u"user manuals and technical documentation."));
    EXPECT_TRUE(text.contains(u"Copyright (C) 2026 The Tarvel developers"));
    EXPECT_TRUE(text.contains(u"Free software under the GNU General Public License, version 3 or later."));
    // Only the start of the link markup is checked, so the address itself is not pinned here.
    EXPECT_TRUE(text.contains(u"<b>Web:</b><br><a href=\""));
    // The drop test below relies on the window itself accepting drops.
    EXPECT_TRUE(w.acceptDrops());
}

// Every field with its label, tooltip and default; check boxes and buttons with their captions.
TEST_F(MainWindow, EveryControlHasItsCaptionHintAndDefault)
{
    TFrmQTMain& w = window();
    // Each row pairs a field with the caption of its buddy label and its exact tooltip; an empty
    // hint means the field must have no tooltip at start.
    const struct {
        QLineEdit* edit;
        const char* label;
        const char* hint;
    } fields[] = {
        {w.edCHM, "Source HTML Help File (.CHM):", "Path and name of the source CHM file."},
        {w.EdQCH, "Output Qt Help File (.QCH):", "Path and name of the QCH output file"},
        {w.edNamespace, "Namespace:",
         "Create a unique namespace in the form \"companyname.productname.version\". The namespace is mandatory!"},
        {w.edVirtualFolder, "Virtual Folder:", "Optional virtual folder for the Qt Help file. Default is \"doc\""},
        {w.edCustomFilterName,
         "Custom Filter Name:", "Optional filter name (this is how the filtr is displayed in Qt Assistant)"},
        {w.edCustomFilterAttributes,
         "Filter Attributes:", "One or more filter categories. Separate multiple filter values with commas."},
        {w.EdQHC, "Create Qt Help Collection File (.QHC):", ""},
        {w.edTitle,
         "Title:", "Help collection title - this text will be the window caption when your help is displayed"},
        {w.edIcon, "Icon:", "PNG icon for the help collection"},
        {w.edAboutMenuText, "About Menu Text:", "Caption for the \"About\" menu item"},
        {w.edAboutDialogText,
         "About Dialog Text:", "Text file that contains the text displayed in the About dialog box"},
        {w.edStartPageUrl,
         "Start Page URL:", "Initial page to load, syntax:  \"qthelp://yournamespace/virtualfoldername/html_page.htm"},
        {w.edHomePageUrl, "Home Page URL:",
         "Page to load when \"Home\" button is clicked, syntax:  \"qthelp://yournamespace/virtualfoldername/html_page.htm"},
        {w.edCacheDirectory, "Cache Directory:",
         "Specifies the cache directory that is used to store index files needed for the full text search "},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(labelOf(&w, f.edit), QString::fromUtf8(f.label)) << f.label;
        EXPECT_EQ(f.edit->toolTip(), QString::fromUtf8(f.hint)) << f.label;
        // The collection field is left out of the empty-text check, so this test does not pin its
        // starting text.
        if (f.edit != w.EdQHC) {
            EXPECT_EQ(f.edit->text(), QString()) << f.label;
        }
    }
    // The source path stays editable so a typed or pasted path counts as well as a chosen one.
    EXPECT_FALSE(w.edCHM->isReadOnly()) << "a typed or pasted path is taken";
    // The generator field is read-only to the user; its text changes only through its chooser or
    // through setText, as the tests do.
    EXPECT_TRUE(w.EdQtHelpGenerator->isReadOnly());
    EXPECT_FALSE(w.EdQCH->isReadOnly());
    EXPECT_EQ(labelOf(&w, w.EdQtHelpGenerator), u"Path to Qt Help Generator (qhelpgenerator):");
    // All six ellipsis edits must show their chooser button, including the read-only generator
    // field.
    for (TElipsisEdit* e : {w.edCHM, w.EdQCH, w.EdQHC, w.edIcon, w.edAboutDialogText, w.EdQtHelpGenerator})
        EXPECT_TRUE(e->ButtonVisible()) << e->objectName().toStdString();

    const struct {
        QCheckBox* box;
        const char* caption;
        const char* hint;
        bool checked;
    } boxes[] = {
        {w.cbCreateInlineCSS, "Rewrite HTML pages and insert inline CSS (recommended)", "", true},
        {w.cbKeepTemp, "Debug option: keep temporary files after compilation",
         "The converter creates a temporary folder during compilation. Tick this option to keep the temporary files "
         "for debugging.",
         false},
        {w.cbMergeHelpFiles, "Convert the help files it merges with it, into the same Qt help file",
         "A help file whose contents merge other help files found beside it gets their pages, contents and index too. "
         "Untick it to convert the help file alone.",
         true},
        {w.cbEnableDocumentationManager, "Enable Documentation Manager",
         "Shows or hides the Documentation tab in the Preferences dialog. ", true},
        {w.cbEnableAddressBar, "Enable Address Bar", "Enables or disables the address bar functionality.", true},
        {w.cbEnableFilterFunctionality, "Enable Filter Functionality",
         "Enables or disables user accessible filter functionality, making it possible to prevent the user from "
         "changing any filter when running Qt Assistant.",
         true},
        {w.cbEnableFullTextSearchFallback, "Enable Full Text Search Fallback",
         "Enables or disables the ability to fallback and use the full text search if a keyword cannot be found in "
         "the index.",
         true},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(plain(b.box->text()), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.box->toolTip(), QString::fromUtf8(b.hint)) << b.caption;
        EXPECT_EQ(b.box->isChecked(), b.checked) << b.caption;
    }

    const struct {
        QPushButton* button;
        const char* caption;
    } buttons[] = {{w.btnPublish, "Convert"}, {w.btnHelp, "Help"},         {w.btnCreateCollection, "Create"},
                   {w.BtnHelp2, "Help"},      {w.btnAddFile, "Add..."},    {w.btnRemoveFile, "Remove"},
                   {w.btnMoveUp, "Move Up"},  {w.btnMoveDown, "Move Down"}};
    for (const auto& b : buttons)
        EXPECT_EQ(plain(b.button->text()), QString::fromUtf8(b.caption));
    EXPECT_EQ(w.btnPublish->size(), QSize(127, 75));
    // The two move buttons carry opposite signs in their "Tag" property, which is the only thing
    // that tells them apart here.
    EXPECT_EQ(w.btnMoveUp->property("Tag").toInt(), -1);
    EXPECT_EQ(w.btnMoveDown->property("Tag").toInt(), 1);
    EXPECT_EQ(w.gbOptions->title(), u"Qt Help Configuration");
    EXPECT_EQ(w.gbQHCConfig->title(), u"Collection File Configuration");
    EXPECT_EQ(labelOf(&w, w.MeErrors), u"Compiler Log:");
    EXPECT_EQ(labelOf(&w, w.lbCollectionFiles), u"This collection includes the following help file(s):");
    EXPECT_TRUE(w.MeErrors->isReadOnly());
    // WidgetWidth wrapping keeps long compiler lines visible without horizontal scrolling.
    EXPECT_EQ(w.MeErrors->lineWrapMode(), QPlainTextEdit::WidgetWidth) << "long lines wrap";
}

TEST_F(MainWindow, ButtonRules)
{
    // A real source file and a real generator file are needed, because the rules below check that
    // paths exist as files.
    const QString chm = path(QStringLiteral("in/help.chm"));
    const QString generator = path(QStringLiteral("qt/qhelpgenerator"));
    touch(chm);
    touch(generator);
    // A folder named like a help file checks that the rule wants a file, not just any existing
    // path.
    QDir().mkpath(path(QStringLiteral("folder.chm")));
    TFrmQTMain& w = window();

    // Only a conversion with qhelpgenerator needs the generator.
    const struct {
        QString chm, qch, generator;
        bool useGenerator;
        bool enabled;
    } convert[] = {
        {chm, QStringLiteral("/out/help.qch"), generator, true, true},
        {chm, QString(), generator, true, false}, // no output
        {path(QStringLiteral("missing.chm")), QStringLiteral("/o.qch"), generator, true, false},
        {path(QStringLiteral("folder.chm")), QStringLiteral("/o.qch"), generator, true, false}, // a folder is no file
        {chm, QStringLiteral("/o.qch"), path(QStringLiteral("qt/missing")), true, false},
        {chm, QStringLiteral("/o.qch"), path(QStringLiteral("qt")), true, false}, // the generator's folder
        {chm, QStringLiteral("/o.qch"), QString(), true, false},
        {chm, QStringLiteral("/o.qch"), QString(), false, true},
        {chm, QStringLiteral("/o.qch"), path(QStringLiteral("qt/missing")), false, true},
        {path(QStringLiteral("missing.chm")), QStringLiteral("/o.qch"), generator, false, false},
    };
    // Each row sets all four inputs and then calls EnableButtons itself, so the outcome does not
    // depend on which change signals recompute on their own.
    for (const auto& c : convert) {
        w.edCHM->setText(c.chm);
        w.EdQCH->setText(c.qch);
        w.EdQtHelpGenerator->setText(c.generator);
        w.cbUseQhelpgenerator->setChecked(c.useGenerator);
        w.EnableButtons();
        EXPECT_EQ(w.btnPublish->isEnabled(), c.enabled) << c.chm.toStdString() << " " << c.qch.toStdString() << " "
                                                        << c.generator.toStdString() << " " << c.useGenerator;
    }

    // The collection's buttons: the collection file and the list, and the selection.
    const struct {
        const char* qhc;
        int entries;
        int selected;
        bool create, remove, up, down;
    } collection[] = {
        {"", 2, -1, false, false, false, false},           {"/c/coll.qhc", 0, -1, false, false, false, false},
        {"/c/coll.qhc", 3, -1, true, false, false, false}, {"/c/coll.qhc", 3, 0, true, true, false, true},
        {"/c/coll.qhc", 3, 1, true, true, true, true},     {"/c/coll.qhc", 3, 2, true, true, true, false},
        {"/c/coll.qhc", 1, 0, true, true, false, false},
    };
    for (const auto& c : collection) {
        // Clearing first stops entries from earlier rows piling up, so the count equals the row's
        // entries.
        w.lbCollectionFiles->clear();
        for (int i = 0; i < c.entries; ++i)
            w.lbCollectionFiles->addItem(QStringLiteral("h%1.qch").arg(i));
        // The text is set after the list is filled, so the recompute that the text change triggers
        // already sees the new entries.
        w.EdQHC->setText(QString::fromUtf8(c.qhc)); // a change of the collection file recomputes
        // The selection is made last, and EnableButtons runs again, so the move and remove buttons
        // reflect it.
        select(w.lbCollectionFiles, c.selected);
        w.EnableButtons();
        const std::string what =
            std::string(c.qhc) + " entries " + std::to_string(c.entries) + " selected " + std::to_string(c.selected);
        EXPECT_EQ(w.btnCreateCollection->isEnabled(), c.create) << what;
        EXPECT_EQ(w.btnRemoveFile->isEnabled(), c.remove) << what;
        EXPECT_EQ(w.btnMoveUp->isEnabled(), c.up) << what;
        EXPECT_EQ(w.btnMoveDown->isEnabled(), c.down) << what;
    }

    // Typing the collection file is enough for Create: its change recomputes.
    w.EdQHC->clear();
    EXPECT_FALSE(w.btnCreateCollection->isEnabled());
    w.EdQHC->setText(QStringLiteral("/c/x.qhc"));
    EXPECT_TRUE(w.btnCreateCollection->isEnabled());
}

// The first help file chosen also names the collection and becomes its first
// entry; a second one leaves the collection alone.
TEST_F(MainWindow, ChoosingHelpFilesFillsTheFieldsAndTheFirstCollectionEntry)
{
    // The copy keeps the blank in "My Help", which then shows in every derived name below.
    const QString first = path(QStringLiteral("docs/My Help.chm"));
    QDir().mkpath(path(QStringLiteral("docs")));
    ASSERT_TRUE(QFile::copy(sampleChm(), first));
    TFrmQTMain& w = window();
    ASSERT_EQ(w.EdQHC->text(), QString());
    ASSERT_EQ(w.lbCollectionFiles->count(), 0);

    // The fixture answers the next chooser with nextChoice and records each request, with its
    // filter and initial path, in choices.
    nextChoice = first;
    w.edCHM->button()->click();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].filter, u"HTML Help Files (*.chm)");
    EXPECT_EQ(choices[0].initial, QString());
    EXPECT_EQ(w.edCHM->text(), first);
    // The output goes beside the source with ".chm" swapped for ".qch", and the collection file
    // gets the same base name with ".qhc".
    EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("docs/My Help.qch")));
    EXPECT_EQ(w.EdQHC->text(), path(QStringLiteral("docs/My Help.qhc")));
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    // The collection entry is the output's file name alone, without its folder.
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"My Help.qch");
    // The sample's own qthelp.config.txt fills the Qt help fields.
    EXPECT_EQ(w.edNamespace->text(), u"org.tarvel.sample.1.0");
    EXPECT_EQ(w.edVirtualFolder->text(), u"sample");
    EXPECT_EQ(w.edCustomFilterName->text(), u"Tarvel Sample");
    EXPECT_EQ(w.edCustomFilterAttributes->text(), u"tarvel,sample");
    // Whether Convert is on here follows whether this machine's discovered generator exists, so
    // the check holds with or without one.
    EXPECT_EQ(w.btnPublish->isEnabled(), QFileInfo(w.EdQtHelpGenerator->text()).isFile());
    // The field's own design hint stays; the collection file shows its path.
    EXPECT_EQ(w.edCHM->toolTip(), u"Path and name of the source CHM file.");
    // The collection field's tooltip mirrors its path, while the source field keeps its fixed
    // hint.
    EXPECT_EQ(w.EdQHC->toolTip(), w.EdQHC->text());

    // A file that is no help file: its name gives the namespace and the attributes.
    const QString second = path(QStringLiteral("other/Second Book.chm"));
    touch(second, "not a help file");
    nextChoice = second;
    w.edCHM->button()->click();
    ASSERT_EQ(choices.size(), 2u);
    // The second chooser starts at the path the field held before, the first help file.
    EXPECT_EQ(choices[1].initial, first) << "the dialog opens where the field points";
    EXPECT_EQ(w.edCHM->text(), second);
    EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("other/Second Book.qch")));
    // The collection file and its single entry stay as the first choice left them, because only
    // the first chosen help file fills the collection.
    EXPECT_EQ(w.EdQHC->text(), path(QStringLiteral("docs/My Help.qhc")));
    ASSERT_EQ(w.lbCollectionFiles->count(), 1);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"My Help.qch");
    // Without a readable help file, the namespace is the base name "Second Book" with its blank
    // turned into a dot, the attributes are the lower-cased name, the virtual folder falls back to
    // "doc" and the filter name is cleared, so nothing from the first file's configuration
    // lingers.
    EXPECT_EQ(w.edNamespace->text(), u"Second.Book");
    EXPECT_EQ(w.edVirtualFolder->text(), u"doc");
    EXPECT_EQ(w.edCustomFilterName->text(), QString());
    EXPECT_EQ(w.edCustomFilterAttributes->text(), u"second book");

    // Cancelling changes nothing.
    nextChoice.clear();
    w.edCHM->button()->click();
    EXPECT_EQ(w.edCHM->text(), second);
    EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("other/Second Book.qch")));
}

TEST_F(MainWindow, ChoosersAskWithTheirFiltersAndFillTheirFields)
{
    TFrmQTMain& w = window();
    // The collection path has no extension, which the chooser's starting path below shows being
    // completed.
    w.EdQHC->setText(QStringLiteral("/data/help/coll"));

    nextChoice = QStringLiteral("/data/help/out/book.qch");
    w.EdQCH->setText(QStringLiteral("/old/book.qch"));
    w.EdQCH->button()->click();
    EXPECT_EQ(choices.back().filter, u"Qt Help Files (*.qch)");
    // The dialog starts at the field's current text, not at the collection's folder.
    EXPECT_EQ(choices.back().initial, u"/old/book.qch");
    EXPECT_EQ(w.EdQCH->text(), u"/data/help/out/book.qch");

    nextChoice = QStringLiteral("/opt/qt/bin/qhelpgenerator");
    w.EdQtHelpGenerator->button()->click();
    EXPECT_EQ(choices.back().filter, u"Qt Help Generator (qhelpgenerator)");
    EXPECT_EQ(w.EdQtHelpGenerator->text(), u"/opt/qt/bin/qhelpgenerator");
    // The generator field shows its path as its tooltip; the icon field below keeps its design
    // hint.
    EXPECT_EQ(w.EdQtHelpGenerator->toolTip(), u"/opt/qt/bin/qhelpgenerator");

    nextChoice = QStringLiteral("/data/help/new.qhcp");
    w.EdQHC->button()->click();
    EXPECT_EQ(choices.back().filter, u"Qt Help Collection Files (*.qhc *.qhcp)");
    // The collection chooser starts at the field's path with ".qhc" appended: "/data/help/coll"
    // becomes "/data/help/coll.qhc".
    EXPECT_EQ(choices.back().initial, u"/data/help/coll.qhc");
    // A chosen ".qhcp" file is stored as ".qhc" in the same folder.
    EXPECT_EQ(w.EdQHC->text(), u"/data/help/new.qhc");

    nextChoice = QStringLiteral("/data/help/images/icon.png");
    w.edIcon->button()->click();
    EXPECT_EQ(choices.back().filter, u"Icon files (*.PNG *.png)");
    // The icon is stored relative to the collection file's folder, "/data/help", with a leading
    // "./": "/data/help/images/icon.png" becomes "./images/icon.png".
    EXPECT_EQ(w.edIcon->text(), u"./images/icon.png");
    EXPECT_EQ(w.edIcon->toolTip(), u"PNG icon for the help collection");

    nextChoice = QStringLiteral("/data/about.txt");
    w.edAboutDialogText->button()->click();
    EXPECT_EQ(choices.back().filter, u"Text files (*.txt)");
    // A file above the collection folder gets "..": "/data/about.txt" relative to "/data/help" is
    // "../about.txt".
    EXPECT_EQ(w.edAboutDialogText->text(), u"../about.txt");

    // Cancelled: nothing changes.
    nextChoice.clear();
    // Each chooser is cancelled in turn, and each field must keep its text exactly.
    for (TElipsisEdit* e : {w.EdQCH, w.EdQtHelpGenerator, w.EdQHC, w.edIcon, w.edAboutDialogText}) {
        const QString before = e->text();
        e->button()->click();
        EXPECT_EQ(e->text(), before) << e->objectName().toStdString();
    }
}

TEST_F(MainWindow, DropsTakeHelpFilesInAnyLetterCase)
{
    const QString text = path(QStringLiteral("notes.txt"));
    const QString help = path(QStringLiteral("drop/Guide.CHM"));
    touch(text);
    // The upper-case ".CHM" checks that the extension test ignores case; the junk content makes
    // the fields come from the file name.
    touch(help, "not a help file");
    TFrmQTMain& w = window();
    // A collection file is set first, so the drop can be seen leaving it alone.
    w.EdQHC->setText(QStringLiteral("/c/coll.qhc"));

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(help)});
    // The enter is accepted although the first URL is a text file, since one help file among the
    // URLs is enough.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);

    EXPECT_EQ(w.edCHM->text(), help);
    // The upper-case ".CHM" is replaced by a lower-case ".qch" in the same folder.
    EXPECT_EQ(w.EdQCH->text(), path(QStringLiteral("drop/Guide.qch")));
    EXPECT_EQ(w.edNamespace->text(), u"Guide");
    EXPECT_EQ(w.edVirtualFolder->text(), u"doc");
    EXPECT_EQ(w.EdQHC->text(), u"/c/coll.qhc") << "a drop leaves the collection alone";
    // Unlike choosing through the button, a drop never adds a collection entry, even to an empty
    // list.
    EXPECT_EQ(w.lbCollectionFiles->count(), 0);

    // Several help files: the last one stays. Only other files: nothing happens.
    const QString other = path(QStringLiteral("drop/second.chm"));
    touch(other, "x");
    // WMDropFiles takes plain paths, so these cases skip the mime data and drag events.
    w.WMDropFiles({help, other});
    EXPECT_EQ(w.edCHM->text(), other);
    // A drop of only non-help files leaves the source at the last help file.
    w.WMDropFiles({text});
    EXPECT_EQ(w.edCHM->text(), other);
}

TEST_F(MainWindow, LeavingFieldsNormalisesThem)
{
    TFrmQTMain& w = window();
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* after;
    } cases[] = {
        {w.EdQCH, "", ""}, // no hidden ".qch": Convert stays grey and says why
        {w.EdQCH, "/out/help", "/out/help.qch"},
        {w.EdQCH, "/out.d/help", "/out.d/help.qch"},
        {w.EdQCH, "/out/help.txt", "/out/help.qch"},
        {w.EdQHC, "/Out/coll", "/Out/coll.qhc"},
        {w.EdQHC, "/Out.d/coll", "/Out.d/coll.qhc"},
        {w.EdQHC, "/Out/coll.qhcp", "/Out/coll.qhc"},
    };
    // The text is set through setText and then left, so only the focus-out, not typing, drives the
    // change.
    for (const auto& c : cases) {
        c.edit->setText(QString::fromUtf8(c.typed));
        leave(c.edit);
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.after)) << c.typed;
    }

    // Leaving any of the six fields puts dots for the namespace's blanks, and only there.
    for (QLineEdit* left :
         {w.edNamespace, w.edTitle, w.edAboutMenuText, w.edStartPageUrl, w.edHomePageUrl, w.edCacheDirectory}) {
        w.edNamespace->setText(QStringLiteral("my help"));
        w.edTitle->setText(QStringLiteral("My Title"));
        leave(left);
        EXPECT_EQ(w.edNamespace->text(), u"my.help") << left->objectName().toStdString();
        EXPECT_EQ(w.edTitle->text(), u"My Title");
    }
    // The other fields have no such rule.
    w.edNamespace->setText(QStringLiteral("my help"));
    leave(w.edVirtualFolder);
    EXPECT_EQ(w.edNamespace->text(), u"my help");
}

TEST_F(MainWindow, HelpOpensAssistantWithTheProgramsCollectionOrElseTheHelpFile)
{
    // The system's data folders are the test's own.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // The test points the system data folders at its own temp folder; the scope guard puts the old
    // value back when the test ends, including an early return from a failed ASSERT.
    qputenv("XDG_DATA_DIRS", path(QStringLiteral("data")).toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", dataDirs); });
    const QString generator = path(QStringLiteral("qt/qhelpgenerator"));
    touch(generator);
    TFrmQTMain& w = window();
    // Assistant is looked for beside the generator, so the generator field must point into the
    // test's "qt" folder.
    w.EdQtHelpGenerator->setText(generator);

    // No manual anywhere: a message that names where it was looked for.
    w.btnHelp->click();
    // With no manual anywhere, exactly one message names the program folder and the data folder
    // searched, and nothing is opened or started.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(programFolder)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(path(QStringLiteral("data/tarvel")))) << messages[0].toStdString();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(started.empty());

    // Tarvel.chm beside the program: opened with the desktop's viewer, whatever
    // Assistant there is; a viewer that does not open it gets a message.
    touch(programFolder + QStringLiteral("/Tarvel.chm"));
    w.btnHelp->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(programFolder + QStringLiteral("/Tarvel.chm")));
    // A failed open gets its own message, the second one overall.
    openUrlSucceeds = false;
    w.BtnHelp2->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("No viewer"))) << messages[1].toStdString();
    openUrlSucceeds = true;

    // Assistant beside the generator but no collection: still Tarvel.chm.
    touch(path(QStringLiteral("qt/assistant")));
    // Owner read and execute make the stub count as an executable Assistant.
    QFile(path(QStringLiteral("qt/assistant"))).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    w.BtnHelp2->click();
    // opened reaches 3: one from the first click, one from the failed open, which is still
    // recorded, and one from this click.
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_TRUE(started.empty());

    // Both: Assistant with the collection.
    touch(programFolder + QStringLiteral("/Tarvel.qhc"));
    w.btnHelp->click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (QStringList{path(QStringLiteral("qt/assistant")), QStringLiteral("-collectionFile"),
                                       programFolder + QStringLiteral("/Tarvel.qhc")}));
    // Starting Assistant opens no URL, so opened stays at 3.
    EXPECT_EQ(opened.size(), 3u);

    // Installed: the manual in share/tarvel of the program's own prefix, wherever
    // that prefix was put; a manual beside the program (a build tree) wins.
    const QString prefixManual = path(QStringLiteral("prefix/share/tarvel/Tarvel.qhc"));
    touch(prefixManual);
    touch(path(QStringLiteral("data/tarvel/Tarvel.qhc")));
    const QString inBuildTree = programFolder;
    // The window is closed and reopened after each change of programFolder, and each new window
    // needs the generator field set again.
    programFolder = path(QStringLiteral("prefix/bin"));
    closeWindow();
    window().EdQtHelpGenerator->setText(generator);
    window().btnHelp->click();
    ASSERT_EQ(started.size(), 2u);
    // Both the prefix and the data folder hold a manual; the one under the program's own prefix
    // wins.
    EXPECT_EQ(started[1].value(2), prefixManual);
    // A program outside any prefix with a manual: the system's data folders.
    programFolder = path(QStringLiteral("elsewhere"));
    closeWindow();
    window().EdQtHelpGenerator->setText(generator);
    window().btnHelp->click();
    ASSERT_EQ(started.size(), 3u);
    // With no manual under "elsewhere"'s prefix, the system data folder set above is used.
    EXPECT_EQ(started[2].value(2), path(QStringLiteral("data/tarvel/Tarvel.qhc")));
    programFolder = inBuildTree;
    closeWindow();
    window().EdQtHelpGenerator->setText(generator);
    window().btnHelp->click();
    ASSERT_EQ(started.size(), 4u);
    // A manual beside the program wins over the prefix and the data folders.
    EXPECT_EQ(started[3].value(2), programFolder + QStringLiteral("/Tarvel.qhc"));

    // None beside the generator: the running Qt's Assistant (Debian keeps it in
    // bin, away from the generator), the same one a collection run starts.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("qt/assistant"))));
    const QString qtAssistant = assistantPath();
    TARVEL_NEED(QFileInfo(qtAssistant).isExecutable(), "Qt's Assistant");
    window().btnHelp->click();
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ(started[4].value(0), qtAssistant);
}

TEST_F(MainWindow, SettingsAreReadAtStartAndWrittenAtTheEnd)
{
    {
        // The scope closes this QSettings before the window opens, and its destructor writes the
        // values to the file the window reads.
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("qhelpgenerator"), QStringLiteral("/gone/qhelpgenerator"));
        s.setValue(QStringLiteral("CollectionFile"), QStringLiteral("/c/coll.qhc"));
        // The list is stored as semicolon-ended entries; the empty piece after the final semicolon
        // is not an entry, so the list holds 2.
        s.setValue(QStringLiteral("CollectionFileList"), QStringLiteral("a.qch;./sub/b.qch;"));
    }
    TFrmQTMain& w = window();
    // A stored generator is shown even when it is gone; no search runs.
    EXPECT_EQ(w.EdQtHelpGenerator->text(), u"/gone/qhelpgenerator");
    EXPECT_EQ(w.EdQtHelpGenerator->toolTip(), u"/gone/qhelpgenerator");
    EXPECT_EQ(w.EdQHC->text(), u"/c/coll.qhc");
    ASSERT_EQ(w.lbCollectionFiles->count(), 2);
    EXPECT_EQ(w.lbCollectionFiles->item(0)->text(), u"a.qch");
    EXPECT_EQ(w.lbCollectionFiles->item(1)->text(), u"./sub/b.qch");
    // Create is on from the stored collection file and its two entries; Convert stays off because
    // no source is set.
    EXPECT_TRUE(w.btnCreateCollection->isEnabled());
    EXPECT_FALSE(w.btnPublish->isEnabled());

    w.EdQtHelpGenerator->setText(QStringLiteral("/qt/qhelpgenerator"));
    w.EdQHC->setText(QStringLiteral("/d/new.qhc"));
    w.lbCollectionFiles->addItem(QStringLiteral("../c.qch"));
    // Closing the window is what writes the settings; the new entry is stored with its own
    // trailing semicolon.
    closeWindow();
    QSettings s(settingsFile, QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("qhelpgenerator")).toString(), u"/qt/qhelpgenerator");
    EXPECT_EQ(s.value(QStringLiteral("CollectionFile")).toString(), u"/d/new.qhc");
    EXPECT_EQ(s.value(QStringLiteral("CollectionFileList")).toString(), u"a.qch;./sub/b.qch;../c.qch;");
}

TEST_F(MainWindow, WithoutStoredSettingsTheGeneratorIsFoundAndTheCollectionIsEmpty)
{
    TFrmQTMain& w = window();
    // This machine's Qt has its generator (Debian: libexec); discovery finds one.
    EXPECT_TRUE(QFileInfo(w.EdQtHelpGenerator->text()).isFile()) << w.EdQtHelpGenerator->text().toStdString();
    EXPECT_EQ(w.EdQHC->text(), QString());
    EXPECT_EQ(w.lbCollectionFiles->count(), 0);
    EXPECT_FALSE(w.btnPublish->isEnabled());
    EXPECT_FALSE(w.btnCreateCollection->isEnabled());
    // With nothing stored at start, closing writes an empty collection file and an empty list.
    closeWindow();
    QSettings s(settingsFile, QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("CollectionFileList")).toString(), QString());
    EXPECT_EQ(s.value(QStringLiteral("CollectionFile")).toString(), QString());
}
