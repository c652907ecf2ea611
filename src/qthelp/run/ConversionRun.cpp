#include "qthelp/run/ConversionRun.h"

#include "chm/CHMReader.h"
#include "qthelp/project/ContentsLoader.h"
#include "qthelp/generator/ExtractionSpace.h"
#include "qthelp/generator/GatedGenerator.h"
#include "qthelp/generator/GeneratorRunner.h"
#include "qthelp/project/IndexKeywords.h"
#include "qthelp/project/MissingTargets.h"
#include "qthelp/generator/OutputFile.h"
#include "qthelp/pages/PageEncoding.h"
#include "qthelp/pages/PageStep.h"
#include "qthelp/names/QtHelpNameRules.h"
#include "qthelp/project/QtHelpProject.h"
#include "qthelp/generator/TemporaryPlace.h"
#include "util/CodePages.h"
#include "util/FileSystem.h"
#include "util/Paths.h"
#include "util/ThreadPriority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include <unistd.h>

namespace tarvel {

namespace {

// Pages are decoded and re-encoded whole; a larger one is written as it is.
constexpr qint64 kMaxTranscodedPage = 16 * 1024 * 1024;
// An early generator waits at a gate every this many files, and a gate's bytes
// wait in memory until its group is written: only small pages and style sheets
// are gates.
constexpr int kFilesPerGate = 200;
constexpr qint64 kMaxGateBytes = 64 * 1024;
// How much lower the extracting thread's priority goes beside an early generator.
constexpr int kYieldNice = 10;

bool isPage(const QString& chmPath)
{
    const QString ext = LowerAscii(ExtractFileExt(chmPath, kChmDelims));
    return ext == u".htm" || ext == u".html" || ext == u".xhtm" || ext == u".xhtml";
}

bool isStyleSheet(const QString& chmPath)
{
    return LowerAscii(ExtractFileExt(chmPath, kChmDelims)) == u".css";
}

// The keywords that help controls in pages link with: associative ones, and the
// whole index, sitemap and binary tree together. A path whose bytes read as UTF-8
// is offered in that reading too; the one that names a file counts.
PageStepOptions HelpControlKeywords(const std::vector<KeywordTreeEntry>& associative,
                                    const std::vector<std::pair<const TIndexList*, HelpCodec>>& indexes)
{
    PageStepOptions keywords;
    const auto offer = [](QStringList& paths, const QString& path, const QString& utf8) {
        paths << path;
        if (!utf8.isNull() && utf8 != path)
            paths << utf8;
    };
    for (const KeywordTreeEntry& entry : associative)
        offer(keywords.associativeKeywords[entry.keyword.toCaseFolded()], entry.path, Utf8Reading(entry.pathBytes));
    for (const auto& [list, listCodec] : indexes) {
        for (const auto& target : list->entries()) {
            const QString path = listCodec.text(target.text);
            const QString utf8 = Utf8Reading(target.text);
            for (const auto& keyword : target.object.entries())
                offer(keywords.indexKeywords
                          [listCodec.text(keyword.text).replace(u'\t', QStringLiteral(", ")).toCaseFolded()],
                      path, utf8);
        }
    }
    return keywords;
}

// Sizes come from the help file's directory: a hostile one must not overflow the sum.
qint64 addSize(qint64 sum, qint64 size)
{
    if (size <= 0)
        return sum;
    return size > std::numeric_limits<qint64>::max() - sum ? std::numeric_limits<qint64>::max() : sum + size;
}

} // namespace

ConversionRun::ConversionRun(ConversionSettings settings, RunHost& host)
    : HostedRun(host), m_settings(std::move(settings))
{
}

ConversionRun::~ConversionRun() = default;

void ConversionRun::btnPublishClick()
{
    m_tree.Clear();
    m_errorReported = false;
    m_stopped = false;
    m_resultCode = 0;
    m_deadPageLinks = 0;
    m_controlsWithoutTopic = 0;
    m_generatingShown = false;
    m_startReported = false;
    m_tempFolder.clear();
    AllFilesLowercase = m_settings.cbCreateInlineCSS;

    // Every check looks and touches nothing, so that nothing is written before
    // all of them passed; only the log file may then be opened, to take the line
    // of a failed check too, unless it is itself refused.
    bool logFileSafe = true;
    const QString problem = checkSettings(&logFileSafe);
    if (!m_settings.LogFileName.isEmpty() && logFileSafe && !m_host.openLogFile(m_settings.LogFileName))
        m_settings.LogFileName.clear();
    if (!problem.isEmpty()) {
        error(problem);
        return;
    }

    // Opened first: the size of its files decides where the temporary folder goes.
    CHM = std::make_unique<TCHMReader>();
    if (!CHM->OpenFile(m_settings.edCHM)) {
        error(QStringLiteral("Cannot open CHM file ") + m_settings.edCHM);
        CHM.reset();
        return;
    }

    // A folder of its own for every run: runs of help files with the same name
    // (parallel builds) must not share or delete each other's files. Inside it
    // the run's folder is named after the help file, but never "", "." or "..",
    // which would put the pages into TMPDIR itself.
    m_listedBytes = listedBytes();
    const QString folderTemplate = ChooseTemporaryBase(m_listedBytes) + QStringLiteral("/tarvel-XXXXXX");
    QTemporaryDir runFolder(folderTemplate);
    runFolder.setAutoRemove(false);
    if (!runFolder.isValid()) {
        error(QStringLiteral("Cannot create temp dir \"%1\": %2").arg(folderTemplate, runFolder.errorString()));
        CHM.reset();
        return;
    }
    m_runFolder = runFolder.path();
    m_tempFolder = m_runFolder + u'/' + SafeFileName(ExtractFileBaseName(m_settings.edCHM), QStringLiteral("help"));
    if (!QDir().mkdir(m_tempFolder)) {
        error(QStringLiteral("Cannot create temp dir \"%1\"").arg(m_tempFolder));
        CHM.reset();
        QDir(m_runFolder).removeRecursively();
        return;
    }
    // Decoded frames that wait on disk go to the same file system as the pages.
    CHM->SetSpillFolder(m_runFolder);

    try {
        work();
    } catch (const std::exception& e) {
        error(QString::fromStdString(e.what()));
    }
    cleanUp();
}

qint64 ConversionRun::listedBytes() const
{
    HelpNames names(AllFilesLowercase);
    const TStringList files = CHM->Files();
    names.setFileList(files);
    qint64 sum = 0;
    for (const auto& entry : files.entries())
        if (names.fileRule(entry.text).listed)
            sum = AddSizes(sum, entry.object);
    return sum;
}

QString ConversionRun::checkSettings(bool* logFileSafe) const
{
    const QString& chm = m_settings.edCHM;
    const QString& output = m_settings.EdQCH;
    const QString& log = m_settings.LogFileName;
    *logFileSafe = log.isEmpty() || (!SameFile(log, chm) && !SameFile(log, output));

    if (!QFileInfo(m_settings.EdQtHelpGenerator).isFile())
        return QStringLiteral("%1 not found.").arg(m_settings.EdQtHelpGenerator);
    // Looked at before it is opened: a named pipe would block the open, and a
    // device would be read without end.
    switch (KindOfFile(chm)) {
    case FileKind::Missing:
        return QStringLiteral("Help file \"%1\" not found.").arg(chm);
    case FileKind::Folder:
    case FileKind::Other:
        return QStringLiteral("Cannot open CHM file %1: it is not a regular file").arg(chm);
    case FileKind::Regular:
        break;
    }
    // The same file under another name (a link, a hard link) counts as the same.
    if (SameFile(output, chm))
        return QStringLiteral("The output file \"%1\" is the help file %2").arg(output, chm);
    if (!log.isEmpty() && SameFile(log, chm))
        return QStringLiteral("The log file \"%1\" is the help file %2").arg(log, chm);
    if (!log.isEmpty() && SameFile(log, output))
        return QStringLiteral("The log file \"%1\" is the output file").arg(log);
    if (!OutputFile(output).canReplace())
        return QStringLiteral("Cannot create/overwrite output file \"%1\"").arg(output);
    if (QString(m_settings.edNamespace).replace(u' ', u'.').isEmpty())
        return QStringLiteral("Please specify a namespace for the help file");
    // Names the generator would refuse end the run here, before anything is extracted.
    return HelpNamesErrorLine(m_settings.edNamespace, m_settings.edVirtualFolder);
}

void ConversionRun::work()
{
    report(m_settings.edCHM + QStringLiteral(" opened"));

    QtHelpProjectHead head;
    head.nameSpace = m_settings.edNamespace;
    head.virtualFolder = m_settings.edVirtualFolder;
    head.customFilterName = m_settings.edCustomFilterName;
    head.filterAttributes = SplitFilterAttributes(m_settings.edCustomFilterAttributes);

    report(QString());
    report(QStringLiteral("--- Qt help file settings ---"));
    report(QString());
    report(QStringLiteral("namespace = ") + head.nameSpace);
    report(QStringLiteral("virtual folder = ") + head.virtualFolder);
    report(QStringLiteral("custom filter = ") + head.customFilterName);
    for (qsizetype i = 0; i < head.filterAttributes.size(); ++i)
        report(QStringLiteral("  filter attribute %1 = %2").arg(i + 1).arg(head.filterAttributes[i]));
    report(QString());

    HelpNames names(AllFilesLowercase);
    names.setFileList(CHM->Files());
    // Optional: once an early generator has read every file, the project is freed
    // while it works on, not after.
    std::optional<QtHelpProject> project(std::in_place, head, names);
    PageStepOptions keywords = readContentsAndIndex(*project);

    if (!makeRoom())
        return;
    // A kept temporary folder must hold every file as a file.
    if (StartGeneratorEarly && !m_settings.cbKeepTemp)
        startEarlyGenerator(*project);
    // Only the project needed the contents tree.
    m_tree.Clear();
    if (!extract(*project, std::move(keywords)))
        return;
    reportMissingTargets(*project);
    if (m_early && finishEarlyGenerator(names, [&] {
            project.reset();
            CHM->CloseFile();
        }))
        return;

    const QString projectFile = projectPath();
    QString saveError;
    if (!project->save(projectFile, &saveError))
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\": %2").arg(projectFile, saveError).toStdString());
    if (!m_startReported)
        report(QStringLiteral("Start ") + ExtractFileName(m_settings.EdQtHelpGenerator));
    runGenerator(projectFile);
}

PageStepOptions ConversionRun::readContentsAndIndex(QtHelpProject& project)
{
    // For a help of many keywords, parsing the index is the longest step before
    // the first file: it runs on a thread of its own while the contents are read.
    const HelpCodec codec = CHM->Codec();
    std::future<TIndexList> parsedIndex =
        std::async(std::launch::async, [sitemaps = CHM->GetIndexSitemaps(CHM->BaseHHK()), codec] {
            TIndexList list;
            for (const QByteArray& sitemap : sitemaps)
                ParseIndex(sitemap, list, codec);
            return list;
        });
    LoadTOCTree(m_tree, *CHM);
    project.addContents(m_tree, CHM->Title(), CHM->DefaultTopic(), Utf8Reading(CHM->DefaultTopicBytes()));
    const TIndexList index = parsedIndex.get();

    // Keywords that only the binary keyword tree holds (placed inside pages).
    const TIndexList treeOnly = KeywordsMissingFromIndex(index, CHM->GetKeywordEntries(), codec);
    const std::vector<KeywordTreeEntry> associative = CHM->GetAKeywordEntries();
    // The keywords for help controls are gathered while the project takes the index.
    std::future<PageStepOptions> linkKeywords = std::async(std::launch::async, [&] {
        return HelpControlKeywords(associative, {{&index, codec}, {&treeOnly, HelpCodec(kCodePageUtf8)}});
    });
    project.addIndexKeywords(index, codec);
    project.addIndexKeywords(treeOnly, HelpCodec(kCodePageUtf8));
    TStringList aKeywords;
    try {
        CHM->GetAKeywords(aKeywords, false);
    } catch (const ECHMFileError& e) {
        // A damaged lookup file costs the identifiers, not the whole help.
        aKeywords.Clear();
        report(QStringLiteral("Cannot read the help's identifiers: %1").arg(QString::fromUtf8(e.what())));
    }
    QHash<QString, QString> utf8Paths;
    for (const KeywordTreeEntry& entry : associative) {
        const QString utf8 = Utf8Reading(entry.pathBytes);
        if (!utf8.isNull())
            utf8Paths.insert(entry.path, utf8);
    }
    project.addIdentifiers(aKeywords, utf8Paths);
    return linkKeywords.get();
}

QString ConversionRun::projectPath() const
{
    return m_tempFolder + u'/' + ChangeFileExt(ExtractFileName(m_settings.EdQCH), QStringLiteral(".qhp"));
}

bool ConversionRun::makeRoom()
{
    // All or nothing: the files must fit into the temporary folder before the first
    // one is written. Decoded data that waits on disk may use what they leave free.
    const qint64 needed = ExtractionSpaceNeeded(m_listedBytes);
    qint64 freeBytes = -1;
    const QString noRoom = CheckExtractionSpace(m_tempFolder, needed, &freeBytes);
    if (!noRoom.isEmpty()) {
        error(noRoom);
        return false;
    }
    if (freeBytes >= 0)
        CHM->LimitSpill(freeBytes - needed);
    return true;
}

void ConversionRun::startEarlyGenerator(QtHelpProject& project)
{
    const HelpNames& names = project.names();
    const TStringList files = CHM->Files();
    // Of two files with one name the first one written wins; a gate must not be
    // in the way.
    bool nameClash = false;
    const std::vector<qsizetype> order = extractionOrder(files, names, &nameClash);
    if (nameClash)
        return;
    std::vector<GateFile> planned;
    for (const qsizetype i : order) {
        const auto& entry = files.entries()[static_cast<size_t>(i)];
        const ProjectFile file = names.fileRule(entry.text);
        if (!file.listed)
            continue;
        if (!GatedGenerator::readsAsWritten(file.fileText))
            return;
        planned.push_back(
            {i, file.fileText, (isPage(entry.text) || isStyleSheet(entry.text)) && entry.object <= kMaxGateBytes});
    }
    GatePlan plan = PlanGates(planned, kFilesPerGate);
    if (!plan.possible())
        return;
    for (const QString& fileText : std::as_const(plan.fileTexts))
        project.addFile(fileText);
    // Nothing has been said yet: a step that fails here fails again, with its
    // line, when the generator runs after the extraction.
    const QString projectFile = projectPath();
    m_output = std::make_unique<OutputFile>(m_settings.EdQCH);
    auto early = std::make_unique<GatedGenerator>(std::move(plan), m_tempFolder);
    QString why;
    if (!project.save(projectFile) || !m_output->prepare(&why)
        || !early->start(m_settings.EdQtHelpGenerator, {projectFile, QStringLiteral("-o"), m_output->temporaryPath()},
                         m_tempFolder, m_runFolder, &why)) {
        early.reset();
        m_output.reset();
        project.clearFiles();
        return;
    }
    m_early = std::move(early);
    // The generator reads the files more slowly than they are written: with a
    // processor or two, it should get one whenever it can run. It was started
    // from a thread of its own and keeps its priority; the help's decode threads
    // give way too.
    if (YieldToEarlyGenerator) {
        LowerCurrentThreadPriority(kYieldNice);
        CHM->LowerDecodePriority(kYieldNice);
    }
}

bool ConversionRun::finishEarlyGenerator(const HelpNames& names, const std::function<void()>& release)
{
    report(QStringLiteral("Start ") + ExtractFileName(m_settings.EdQtHelpGenerator));
    m_startReported = true;
    showGenerating();
    const auto stopRequested = [this] { return !mayGoOn(RunStage::Generating); };
    // It reads the last files now; it must get through them all, or the files
    // it has not read are given to a generator that runs after.
    if (!m_early->waitUntilAllRead(stopRequested)) {
        if (m_stopped)
            return true;
        writeGateFiles(CHM->Files(), names);
        return false;
    }
    // Past the last gate it has read every file before it, once and for all:
    // they go while it works on the rest.
    QStringList read;
    const GatePlan& plan = m_early->plan();
    for (qsizetype i = 0; i < plan.lastGroupStart; ++i)
        read << m_tempFolder + u'/' + plan.fileTexts[i];
    const std::jthread remover([read] {
        for (const QString& path : read)
            ::unlink(QFile::encodeName(path).constData());
    });
    // Nothing of the help is read again: what held it goes while the generator works.
    release();
    m_early->runToEnd(
        [this](const GatedGenerator::Event& event) {
            switch (event.kind) {
            case GatedGenerator::Event::Line:
                ConsoleLine(event.text);
                break;
            case GatedGenerator::Event::Error:
                ConsoleError(event.text);
                break;
            case GatedGenerator::Event::Done:
                ConsoleDone(event.exitCode);
                break;
            }
        },
        stopRequested);
    commitOutput();
    return true;
}

bool ConversionRun::extract(QtHelpProject& project, PageStepOptions keywords)
{
    const HelpNames& names = project.names();
    // Copied: the list must not change under the loop.
    const TStringList files = CHM->Files();

    QSet<QString> createdFolders;
    PageStepOptions pageOptions;
    pageOptions.rewrite = AllFilesLowercase;
    pageOptions.associativeKeywords = std::move(keywords.associativeKeywords);
    pageOptions.indexKeywords = std::move(keywords.indexKeywords);
    PageStep pages(*CHM, names, CHM->CodePage(), std::move(pageOptions));
    // The listed files and their sizes, so that the host can show how far it is.
    qint64 filesTotal = 0, bytesTotal = 0, filesDone = 0, bytesDone = 0;
    for (const auto& entry : files.entries()) {
        if (names.fileRule(entry.text).listed) {
            ++filesTotal;
            bytesTotal = addSize(bytesTotal, entry.object);
        }
    }
    const std::vector<qsizetype> order = extractionOrder(files, names);
    // Files join the project in list order, whatever order they were written in.
    std::vector<bool> added(files.entries().size(), false);
    const auto settle = [&](qsizetype i, NewFile written, const QString& target, const QString& why) {
        added[static_cast<size_t>(i)] = settleFile(files.entries()[static_cast<size_t>(i)].text, written, target, why);
    };
    // The project the early generator reads would not be the help's: it is given
    // up, and the run goes on as without it.
    const auto giveUpEarlyGenerator = [&] {
        if (!m_early)
            return;
        project.clearFiles();
        for (const qsizetype gate : writeGateFiles(files, names))
            added[static_cast<size_t>(gate)] = false;
    };
    m_host.progress(RunStage::Extracting, 0, filesTotal, 0, bytesTotal);
    for (const qsizetype i : order) {
        if (m_errorReported || !mayGoOn(RunStage::Extracting))
            return false;
        const auto& entry = files.entries()[static_cast<size_t>(i)];
        const ProjectFile file = names.fileRule(entry.text);
        if (!file.listed)
            continue;
        QString folder = m_tempFolder;
        bool folderMade = true;
        if (!file.folder.isEmpty()) {
            folder += u'/' + file.folder;
            if (!createdFolders.contains(folder)) {
                // A file of the help may already stand where a folder should be.
                folderMade = QDir().mkpath(folder);
                if (folderMade)
                    createdFolders.insert(folder);
            }
        }
        const QString target = folder + u'/' + file.name;
        if (!folderMade) {
            giveUpEarlyGenerator();
            report(QStringLiteral("Cannot extract \"%1\": cannot create the folder \"%2\"").arg(entry.text, folder));
            continue;
        }
        const bool page = isPage(entry.text);
        if (page && entry.object > kMaxTranscodedPage)
            report(QStringLiteral("Page \"%1\" is larger than %2 MiB: written as it is, not converted to UTF-8")
                       .arg(entry.text)
                       .arg(kMaxTranscodedPage / (1024 * 1024)));
        QString why;
        NewFile written = NewFile::Failed;
        // A gate's bytes wait for the early generator instead of becoming a file.
        QByteArray gateBytes;
        const auto writeBytes = [&](const QByteArray& bytes) {
            if (m_early && m_early->isGate(i)) {
                gateBytes = bytes;
                return NewFile::Written;
            }
            return WriteNewFile(target, bytes, &why);
        };
        try {
            if (page && entry.object <= kMaxTranscodedPage) {
                const PageStepResult rewritten = pages.rewritePage(entry.text, CHM->GetFile(entry.text));
                if (!rewritten.note.isEmpty())
                    report(rewritten.note);
                if (!rewritten.addedPages.empty())
                    giveUpEarlyGenerator();
                written = writeBytes(rewritten.bytes);
                if (written == NewFile::Written)
                    addPages(project, folder, rewritten.addedPages);
            } else if (isStyleSheet(entry.text) && entry.object <= kMaxTranscodedPage) {
                written = writeBytes(pages.repairStyleSheet(entry.text, CHM->GetFile(entry.text)));
            } else { // never whole in memory
                written = WriteNewFile(
                    target, [&](QIODevice& f) { return CHM->CopyFileTo(entry.text, f); }, &why);
            }
        } catch (const ECHMFileError& e) {
            giveUpEarlyGenerator();
            // One entry that cannot be read (a damaged frame, a name the container
            // lists but cannot open) is left out; the rest of the help still arrives.
            report(QStringLiteral("Cannot extract \"%1\": %2").arg(entry.text, QString::fromUtf8(e.what())));
            continue;
        }
        if (written != NewFile::Written)
            giveUpEarlyGenerator();
        settle(i, written, target, why);
        // A generator that went away on its own is given up; one stopped with the
        // run (a signal) is noticed before the next file.
        if (m_early && !m_early->fileDone(i, gateBytes))
            giveUpEarlyGenerator();
        bytesDone = addSize(bytesDone, entry.object);
        m_host.progress(RunStage::Extracting, ++filesDone, filesTotal, bytesDone, bytesTotal);
    }
    for (size_t i = 0; i < added.size() && !m_early; ++i)
        if (added[i])
            project.addFile(names.fileRule(files.entries()[i].text).fileText);
    m_deadPageLinks = pages.deadLinks();
    m_controlsWithoutTopic = pages.controlsWithoutTopic();
    for (const QString& line : pages.summaryLines())
        report(line);
    // Single files may be damaged; a help none of whose files could be read is
    // not converted, whatever the generator would make of the rest.
    if (filesTotal > 0 && std::find(added.begin(), added.end(), true) == added.end() && mayGoOn(RunStage::Extracting)) {
        error(QStringLiteral("Cannot extract any file of the help file %1").arg(m_settings.edCHM));
        return false;
    }
    // Once more after the last file, which may have taken long.
    return !m_errorReported && mayGoOn(RunStage::Extracting);
}

bool ConversionRun::settleFile(const QString& name, NewFile written, const QString& target, const QString& why)
{
    switch (written) {
    case NewFile::Written:
        return true;
    case NewFile::NameTaken:
        // Only an earlier entry of the help can have taken it (names equal but
        // for case, when names are lower-cased): the first one stays, as the
        // references find it.
        report(QStringLiteral("Cannot extract \"%1\": another file or folder of the help has that name").arg(name));
        return false;
    case NewFile::NameRefused:
        report(QStringLiteral("Cannot extract \"%1\": %2").arg(name, why));
        return false;
    case NewFile::Failed:
        break;
    }
    throw std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2").arg(target, why).toStdString());
}

std::vector<qsizetype> ConversionRun::writeGateFiles(const TStringList& files, const HelpNames& names)
{
    const QHash<qsizetype, QByteArray> gates = m_early->gateBytes();
    // Killed, and its pipes removed, before files take their names.
    m_early.reset();
    m_output.reset();
    std::vector<qsizetype> failed;
    for (auto gate = gates.cbegin(); gate != gates.cend(); ++gate) {
        const QString& name = files.entries()[static_cast<size_t>(gate.key())].text;
        const QString target = m_tempFolder + u'/' + names.fileRule(name).fileText;
        QString why;
        if (!settleFile(name, WriteNewFile(target, gate.value(), &why), target, why))
            failed.push_back(gate.key());
    }
    return failed;
}

void ConversionRun::addPages(QtHelpProject& project, const QString& folder, const std::vector<AddedPage>& pages)
{
    for (const AddedPage& added : pages) {
        const ProjectFile file = project.names().fileRule(added.chmPath);
        if (!file.listed)
            continue;
        QString why;
        switch (WriteNewFile(folder + u'/' + file.name, added.bytes, &why)) {
        case NewFile::Written:
            project.addFile(file.fileText);
            break;
        case NewFile::NameTaken:
        case NewFile::NameRefused:
            report(QStringLiteral("Cannot add the page \"%1\": %2").arg(added.chmPath, why));
            break;
        case NewFile::Failed:
            throw std::runtime_error(
                QStringLiteral("Cannot write file \"%1\": %2").arg(folder + u'/' + file.name, why).toStdString());
        }
    }
}

void ConversionRun::reportMissingTargets(const QtHelpProject& project)
{
    const QStringList lines = MissingTargetLines(project.document(), m_deadPageLinks, m_controlsWithoutTopic);
    if (lines.isEmpty())
        return;
    report(QString());
    for (const QString& line : lines)
        report(line);
    report(QString());
}

std::vector<qsizetype> ConversionRun::extractionOrder(const TStringList& files, const HelpNames& names,
                                                      bool* nameClash) const
{
    std::vector<qsizetype> order;
    // Where two files of the help would land on the same name, or a file where
    // another one needs a folder, the earlier one in the list wins: then the list
    // order stays, so that the same one wins.
    QSet<QString> targets;
    QSet<QString> folders;
    bool clash = false;
    const auto& entries = files.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Every entry: the host is asked before each one, listed or not.
        order.push_back(static_cast<qsizetype>(i));
        const ProjectFile file = names.fileRule(entries[i].text);
        if (!file.listed || clash)
            continue;
        const QString target = file.folder.isEmpty() ? file.name : file.folder + u'/' + file.name;
        if (targets.contains(target) || folders.contains(target))
            clash = true;
        targets.insert(target);
        for (qsizetype slash = file.folder.indexOf(u'/'); !clash; slash = file.folder.indexOf(u'/', slash + 1)) {
            const QString folder = slash < 0 ? file.folder : file.folder.left(slash);
            if (!folder.isEmpty()) {
                clash = targets.contains(folder);
                folders.insert(folder);
            }
            if (slash < 0)
                break;
        }
    }
    if (nameClash)
        *nameClash = clash;
    if (clash)
        return order;
    // Otherwise in the order of their bytes in the container: every compressed
    // frame is decoded once and in order, and none waits in memory or on disk.
    std::vector<std::pair<qint64, qint64>> positions(entries.size());
    for (const qsizetype i : order)
        positions[static_cast<size_t>(i)] = CHM->StoragePosition(entries[static_cast<size_t>(i)].text);
    std::stable_sort(order.begin(), order.end(), [&positions](qsizetype a, qsizetype b) {
        return positions[static_cast<size_t>(a)] < positions[static_cast<size_t>(b)];
    });
    return order;
}

void ConversionRun::runGenerator(const QString& projectFile)
{
    const QString& outputPath = m_settings.EdQCH;
    m_output = std::make_unique<OutputFile>(outputPath);
    QString why;
    if (!m_output->prepare(&why)) {
        error(QStringLiteral("Cannot create/overwrite output file \"%1\": %2").arg(outputPath, why));
        return;
    }
    showGenerating();
    GeneratorRunner runner;
    runner.setRuntimeParent(m_runFolder);
    runner.OnLine = [this](const QString& line) { ConsoleLine(line); };
    runner.OnError = [this](const QString& message) { ConsoleError(message); };
    runner.OnDone = [this](int exitCode) { ConsoleDone(exitCode); };
    runner.Run(m_settings.EdQtHelpGenerator, {projectFile, QStringLiteral("-o"), m_output->temporaryPath()},
               m_tempFolder, [this] { return !mayGoOn(RunStage::Generating); });
    commitOutput();
}

void ConversionRun::showGenerating()
{
    if (!m_generatingShown)
        m_host.progress(RunStage::Generating, 0, 0, 0, 0);
    m_generatingShown = true;
}

void ConversionRun::commitOutput()
{
    // The output is replaced only by a complete file of a run that nobody stopped.
    if (m_resultCode != 0 || m_errorReported || !mayGoOn(RunStage::Generating))
        return;
    QString why;
    if (!m_output->commit(&why))
        error(QStringLiteral("Cannot create/overwrite output file \"%1\": %2").arg(m_settings.EdQCH, why));
}

void ConversionRun::cleanUp()
{
    // A generator still running is killed before its files go.
    m_early.reset();
    m_output.reset();
    if (CHM) {
        CHM->CloseFile();
        CHM.reset();
    }
    if (m_settings.cbKeepTemp) {
        report(QStringLiteral("Temporary folder: %1").arg(m_tempFolder));
        m_host.showFolder(m_tempFolder);
    } else {
        QDir(m_runFolder).removeRecursively();
    }
    // A stopped run produced nothing: it must not look like a success.
    if ((m_errorReported || m_stopped) && m_resultCode == 0)
        m_resultCode = 1;
}

} // namespace tarvel
