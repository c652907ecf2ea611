#pragma once
// The page step of a conversion: every extracted page is decoded, read, its
// references to files of the help repaired, in the rewriting mode given inline
// styles, and written back as UTF-8; style sheets of the help get their
// references repaired too. Style sheets reach the style inliner from the open
// help file (HtmlViewerGetURL).

#include "qthelp/names/HelpNames.h"
#include "qthelp/pages/HelpAddressBook.h"
#include "qthelp/pages/HelpControlTopics.h"
#include "qthelp/pages/HelpControls.h"
#include "qthelp/pages/PageDocument.h"
#include "qthelp/pages/css/CssStyleSheet.h"
#include "qthelp/pages/css/StyleInliner.h"
#include "qthelp/pages/PageReader.h"
#include "qthelp/pages/PageReferences.h"

#include "util/StringList.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace tarvel {

class TCHMReader;

// A style sheet of the help as the style inliner receives it: its text with lines
// ended by CR LF, and its internal address, the base of its own @imports. The
// loader's url is the address as written (link href or @import); its base the
// address of the sheet that holds the @import, empty for the page's own links and
// style elements.
using HelpStyleSheet = LoadedStyleSheet;
using HelpStyleSheetLoader = StyleSheetLoader;

// Answers a read page with the attribute changes that put its style rules inline;
// *reason says why there are none when the page's styles went beyond a bound.
using PageStyleInliner = std::function<std::vector<PageAttributeChange>(
    const PageDocument& page, const HelpStyleSheetLoader& load, QString* reason)>;

struct PageStepOptions {
    bool rewrite = true; // the default mode: inline styles
    // Every page written says that it is UTF-8, also to a browser that its
    // server tells no charset (DeclarePageUtf8).
    bool declareUtf8 = false;
    // Keywords, case-folded, to the topics they lead to, as paths from the help's
    // top ("/" or "\\" between levels, a "#" anchor kept): the associative
    // keywords for ALink controls, the whole index for KLink controls.
    QHash<QString, QStringList> associativeKeywords;
    QHash<QString, QStringList> indexKeywords;
    PageLimits limits;
    HelpControlLimits controlLimits;
    // Where links by address lead beyond the help itself: helps converted into
    // the same Qt help file or beside it. Its own name is the step's.
    HelpAddressBook addresses;
    // The style sheets' rules put inline (InlineDocumentStyles); none: no styles.
    PageStyleInliner inlineStyles = [](const PageDocument& page, const HelpStyleSheetLoader& load, QString* reason) {
        return InlineDocumentStyles(page, load, reason);
    };
};

// A page that the conversion adds to the help: the topics of a help control that
// leads to several, for the links that pointed at the control.
struct AddedPage {
    QString chmPath;  // internal path, "\\" between levels, beside the page of the control
    QByteArray bytes; // UTF-8
};

struct PageStepResult {
    QByteArray bytes; // the page as written
    QString note;     // a log line when the page was beyond the bounds
    std::vector<AddedPage> addedPages;
    int deadLinks = 0; // links of the page that name no stored file
};

// Reads an internal file of the help (a style sheet, the title of a page that a
// frame or a help control shows); raises an exception when it cannot. Called
// from any thread that runs the page step.
using HelpFileReader = std::function<QByteArray(const QString& chmPath)>;

class PageStep {
public:
    // files: the help's internal paths; helpFileName: the name of the help file,
    // links by address into which become relative. codePage: the help's, for
    // pages and style sheets that do not say theirs.
    PageStep(HelpFileReader read, const TStringList& files, const QString& helpFileName, const HelpNames& names,
             int codePage, PageStepOptions options);
    // The same with the open help file's reader, for a step on one thread.
    PageStep(TCHMReader& reader, const HelpNames& names, int codePage, PageStepOptions options);

    // Pages and style sheets may be taken on several threads at once.
    PageStepResult rewritePage(const QString& chmPath, const QByteArray& bytes) const;

    // A style sheet of the help as UTF-8 that says so, its references and lengths
    // in points repaired.
    QByteArray repairStyleSheet(const QString& chmPath, const QByteArray& bytes) const;

    // A style sheet for the page chmPath: url resolved against the folder of base
    // (an internal path) or of the page, looked up without regard to ASCII case;
    // only ".css" addresses. Decoded by byte-order mark, else by its "@charset",
    // else in the help's code page.
    HelpStyleSheet HtmlViewerGetURL(const QString& chmPath, const QString& url, const QString& base) const;

    // Links of the pages written so far that name no stored file.
    qint64 deadLinks() const { return m_deadLinks; }
    // Links of the pages written so far into help files not converted with this
    // one, by help file name.
    std::vector<std::pair<QString, qint64>> linksIntoOtherHelps() const { return m_addresses.unknownHelps(); }
    // Help controls of the pages written so far that lead to no topic, among those
    // that a link clicks or the viewer shows.
    qint64 controlsWithoutTopic() const { return m_controlsWithoutTopic; }
    // Log lines for the bounds that cut the help controls' lists of topics, over all
    // pages written so far; empty when none did.
    QStringList summaryLines() const;

private:
    // A page with its repairs, as UTF-8.
    PageStepResult repairPage(const QString& chmPath, const QByteArray& bytes) const;
    // The colour that stands for an image a page (from empty) or a sheet names.
    QString imageColour(const QString& chmPath, const QString& reference, const QString& from) const;

    // In PageStepFramesAndControls.cpp: framesets, help controls and the titles they show.
    // A page whose body is a frameset as a page of titled links to its frames'
    // documents, its NOFRAMES content after them; null when it is no frameset.
    QString framesetPage(const QString& chmPath, const PageReading& page) const;
    // The <title> of a page of the help, as HTML text; empty when it has none.
    QString titleOf(const QString& chmPath) const;
    // The edits that point links to help controls at their topics and replace
    // visible controls by lists of them; *replaced gets the replaced ranges.
    std::vector<PageTextEdit> helpControlEdits(const QString& chmPath, const PageReading& page,
                                               std::vector<AddedPage>& added,
                                               std::vector<std::pair<qsizetype, qsizetype>>* replaced) const;
    // The topics of a control, from the help's top, at most one more than a list shows.
    std::vector<HelpTopic> controlTopics(const HelpControl& control, const QStringList& base) const;

    HelpFileReader m_read;
    const HelpNames& m_names;
    int m_codePage;
    PageStepOptions m_options;
    // The stored file a path names: the path itself when a file has exactly
    // that name, else the first in list order whose name is the same but for
    // ASCII case; empty when none.
    QString storedName(const QString& path) const;

    // Each internal path with its place in the file list (the first, if listed
    // twice); names with capitals once more under their lower case (names
    // without are found under their own).
    QHash<QString, qsizetype> m_internal;
    QHash<QString, std::pair<qsizetype, QString>> m_internalNoCase;
    QString m_helpFileName;      // links by address into it become relative
    HelpAddressBook m_addresses; // and the helps converted with it
    mutable std::atomic<qint64> m_deadLinks{0};
    mutable std::atomic<qint64> m_controlsWithoutTopic{0};
    // What the pages on other threads have read or claimed already.
    mutable std::mutex m_shared;
    mutable QHash<QString, HelpStyleSheet> m_sheets; // sheets read so far, by internal path
    mutable QHash<QString, QString> m_titles;        // titles read so far, by internal path
    mutable QHash<QString, QString> m_imageColours;  // colours of images read so far, by internal path
    // The help controls' topics and list pages, shared by the threads (it locks itself).
    mutable HelpControlTopics m_controlTopics;
};

// Style sheet text as the inliner reads it: by byte-order mark (UTF-8, UTF-16),
// else by its "@charset" rule, else in codePage; lines joined with CR LF after
// every line.
QString DecodeStyleSheet(const QByteArray& bytes, int codePage);

} // namespace tarvel
