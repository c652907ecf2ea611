#include "qthelp/run/ConversionRun.h"

#include "chm/CHMReader.h"
#include "qthelp/generator/ExtractionSpace.h"
#include "qthelp/generator/RunFolder.h"
#include "qthelp/generator/TemporaryPlace.h"
#include "qthelp/pages/HelpControls.h"
#include "qthelp/pages/PageStep.h"
#include "qthelp/project/ContentsLoader.h"
#include "qthelp/project/ExtractionPlan.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/project/IndexKeywords.h"
#include "qthelp/project/MissingTargets.h"
#include "qthelp/output/OutputTarget.h"
#include "qthelp/run/FilePipeline.h"
#include "util/CodePages.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QSet>

#include <map>

#include <algorithm>
#include <exception>
#include <future>
#include <new>
#include <optional>

namespace tarvel {

ConversionRun::ConversionRun(ConversionSettings settings, RunHost& host)
    : HostedRun(host), m_settings(std::move(settings))
{
}

ConversionRun::ConversionRun(ConversionSettings settings, RunHost& host, std::unique_ptr<TCHMReader> openHelp)
    : HostedRun(host), m_settings(std::move(settings)), CHM(std::move(openHelp))
{
}

// What is left (a run stopped by an exception) goes with the members: the
// database before its staging file, the run folder unless it is kept.
ConversionRun::~ConversionRun() = default;

void ConversionRun::run()
{
    resetState();
    m_tempFolder.clear();
    m_committed = false;
    m_filesWritten = m_contentsWritten = m_keywordsWritten = 0;
    m_keywordsLeft = TCHMReader::kMaxIndexKeywords;
    m_keywordPairsLeft = m_identifierPairsLeft = kMaxKeywordTreePairs;
    m_losses = ConversionLosses();
    m_unreadFiles.clear();
    m_lowercase = m_settings.cbCreateInlineCSS;
    m_output = OutputChoiceOf(m_settings);

    // Every check looks and touches nothing, so that nothing is written before
    // all of them passed; only the log file may then be opened, to take the line
    // of a failed check too, unless it is itself refused.
    bool logFileSafe = true;
    const QString problem = ConversionSettingsProblem(m_settings, &logFileSafe);
    if (!m_settings.LogFileName.isEmpty() && logFileSafe && !m_host.openLogFile(m_settings.LogFileName))
        m_settings.LogFileName.clear();
    if (!problem.isEmpty()) {
        error(problem);
        cleanUp();
        return;
    }
    if (openHelp()) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            error(QStringLiteral("Not enough memory to convert the help file %1").arg(m_settings.edCHM));
        } catch (const std::exception& e) {
            error(QString::fromStdString(e.what()));
        }
    }
    cleanUp();
}

bool ConversionRun::openHelp()
{
    if (CHM && !CHM->Filename().isEmpty())
        return true;
    CHM = std::make_unique<TCHMReader>();
    if (CHM->OpenFile(m_settings.edCHM))
        return true;
    const QString why = CHM->ErrorMessage();
    error(QStringLiteral("Cannot open CHM file ") + QuoteForLog(m_settings.edCHM)
          + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    CHM.reset();
    return false;
}

void ConversionRun::reportNotes()
{
    reportNotes(*CHM);
}

void ConversionRun::reportNotes(TCHMReader& help)
{
    for (const QString& note : help.TakeNotes())
        report(note);
}

// What the phases of one conversion hand on to each other.
struct ConversionRun::Work {
    QtHelpProjectHead head;
    IndexReading ownIndex; // the help's own index, parsed while its contents are read
    TZvVTree tree;
    HelpNames names; // of the help and the helps it merges
    std::optional<HelpProject> project;
    std::vector<HelpControlKeywords> keywords; // by help
    std::vector<PlannedHelp> plannedHelps;
    ExtractionPlan plan;
    // Titles are kept only for the pages identifiers point into: a title a
    // page would cost the whole help's worth of strings until the end.
    QHash<QString, QString> pageTitles;
    // What the page steps counted: their lines, and for the lines about
    // missing targets.
    QStringList pageLines;
    qint64 deadLinks = 0;
    qint64 controlsWithoutTopic = 0;
    std::map<QString, qint64> otherHelps;
};

// The phases in the order their lines come in the log.
void ConversionRun::work()
{
    Work w;
    reportSettings(w);
    if (!loadContents(w))
        return;
    makeProject(w);
    readIndexes(w);
    w.plan = PlanExtraction(w.plannedHelps, w.names);
    if (!openTarget(w) || !convertFiles(w))
        return;
    summarize(w);
    finish(w);
}

void ConversionRun::reportSettings(Work& w)
{
    report(m_settings.edCHM + QStringLiteral(" opened"));
    reportNotes();

    QtHelpProjectHead& head = w.head;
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
}

bool ConversionRun::loadContents(Work& w)
{
    // The contents first: they name the help files merged into this one, which
    // are converted with it. The help's own index is parsed meanwhile.
    w.ownIndex = startIndex(*CHM, m_keywordsLeft);
    QStringList notMerged;
    // A contents of many entries (or many merge entries) takes a while: the run
    // asks whether it may go on before each.
    const RunStage stage = m_output.format().filesStage;
    const auto goOn = [this, stage] { return mayGoOn(stage); };
    if (m_settings.cbMergeHelpFiles)
        LoadTOCTree(w.tree, *CHM, &m_merged, nullptr, goOn);
    else
        LoadTOCTree(w.tree, *CHM, nullptr, &notMerged, goOn);
    if (!mayGoOn(stage))
        return false;
    reportNotes();
    for (const QString& file : std::as_const(notMerged))
        report(QStringLiteral("Merged help file \"%1\" is left out: merged help files are not converted with it")
                   .arg(QuoteForLog(file)));
    for (int i = 0; i < m_merged.size(); ++i)
        report(QStringLiteral("Merged help file \"%1\" is converted with it, into the folder \"%2\"")
                   .arg(QuoteForLog(m_merged.at(i).path), m_merged.at(i).folder));
    return true;
}

void ConversionRun::makeProject(Work& w)
{
    // The project: contents and keywords first, the files as they are written.
    w.names = HelpNames(m_lowercase);
    w.names.setFileList(m_merged.isEmpty() ? CHM->Files() : m_merged.combinedFiles(CHM->Files()));
    w.project.emplace(w.head, w.names);
    // The help's files left out for their names, as references name them.
    m_leftOutFiles.clear();
    for (const QString& leftOut : CHM->LeftOutFiles()) {
        const QString ref = w.names.MakeHelpRef(leftOut);
        m_leftOutFiles.insert(ref.left(ref.indexOf(u'#')));
    }
    // A help without a title is named by its file, where a name is needed.
    const QString title = CHM->Title().trimmed().isEmpty() ? ExtractFileBaseName(m_settings.edCHM) : CHM->Title();
    w.project->addContents(w.tree, title, CHM->DefaultTopic(), Utf8Reading(CHM->DefaultTopicBytes()));
    // The project holds the contents now; the tree's nodes (a third of the
    // run's memory on a help of 200,000 entries) go before the files come.
    w.tree.Clear();
}

void ConversionRun::readIndexes(Work& w)
{
    const QString masterName = ExtractFileName(CHM->Filename());
    for (int h = 0; h < helpCount(); ++h) {
        TCHMReader& help = helpReader(h);
        w.keywords.push_back(readIndex(*w.project, help,
                                       h == 0 ? std::move(w.ownIndex) : startIndex(help, m_keywordsLeft),
                                       m_merged.isEmpty() ? TargetPlacer() : m_merged.placer(h, masterName)));
        w.plannedHelps.push_back({&help.Files(), h == 0 ? QString() : m_merged.at(h - 1).folder,
                                  [&help](const QString& path) { return help.StoragePosition(path); },
                                  [&help](const QString& path) { return help.StatedLength(path); }});
    }
    if (const qint64 left = w.project->keywordsWithoutTarget(); left > 0)
        report(QStringLiteral("Keywords and identifiers without a target, left out: %1").arg(left));
}

bool ConversionRun::openTarget(Work& w)
{
    // The files go into the target's sinks; a folder of them comes first where
    // the generator reads them or the user keeps them.
    OutputPlace place{m_settings.EdQCH, QString(), QString(), m_settings.EdQtHelpGenerator};
    if (m_output.needsFolder()) {
        if (!makeRunFolder(w.plan))
            return false;
        place.filesFolder = m_tempFolder;
        if (m_output.format().needsGenerator)
            place.runtimeFolder = m_runFolder->runtimeFolder();
    }
    m_target = MakeTarget(m_output, place, *this);
    return m_target->open(w.head);
}

bool ConversionRun::convertFiles(Work& w)
{
    // Each help's pages through a page step of its own: its names, its code
    // page, its help controls' keywords, where its links by address lead.
    std::vector<std::shared_ptr<const HelpNames>> helpNames;
    for (int h = 0; h < helpCount(); ++h) {
        auto own = std::make_shared<HelpNames>(h == 0 ? w.names : HelpNames(m_lowercase));
        if (h > 0)
            own->setFileList(helpReader(h).Files());
        helpNames.push_back(std::move(own));
    }
    std::vector<std::unique_ptr<SharedHelpFile>> files;
    std::vector<std::unique_ptr<PageStep>> pageSteps;
    std::vector<PipelineHelp> pipelineHelps;
    for (int h = 0; h < helpCount(); ++h) {
        TCHMReader& help = helpReader(h);
        PageStepOptions pageOptions;
        pageOptions.rewrite = m_lowercase;
        // A viewer that applies style sheets itself gets the pages without
        // inline styles.
        if (!m_output.format().stylesInline)
            pageOptions.inlineStyles = nullptr;
        pageOptions.declareUtf8 = m_output.format().pagesDeclareUtf8;
        pageOptions.associativeKeywords = std::move(w.keywords[size_t(h)].associative);
        pageOptions.indexKeywords = std::move(w.keywords[size_t(h)].index);
        pageOptions.addresses = addressesOf(h, helpNames);
        files.push_back(std::make_unique<SharedHelpFile>(help));
        SharedHelpFile& file = *files.back();
        pageSteps.push_back(std::make_unique<PageStep>([&file](const QString& path) { return file.read(path); },
                                                       help.Files(), ExtractFileName(help.Filename()),
                                                       *helpNames[size_t(h)], help.CodePage(), std::move(pageOptions)));
        pipelineHelps.push_back({&file, pageSteps.back().get(), w.plannedHelps[size_t(h)].folder});
    }
    PipelineOptions pipelineOptions;
    pipelineOptions.workers = Workers > 0 ? Workers : UsableProcessors();
    FilePipeline pipeline(w.plan, pipelineHelps, w.names, m_target->sinks(), pipelineOptions);
    for (const QString& file : w.project->identifierFiles())
        w.pageTitles.insert(file, QString());
    if (!writeFiles(w.plan, *w.project, pipeline, w.pageTitles))
        return false;
    // What the page steps counted; their lookups of every stored name go with
    // them, before the lines about missing targets, the project file or the Qt
    // help file are made.
    for (const std::unique_ptr<PageStep>& pages : pageSteps)
        countPages(w, *pages);
    return true;
}

void ConversionRun::countPages(Work& w, const PageStep& pages)
{
    w.pageLines << pages.summaryLines();
    w.deadLinks += pages.deadLinks();
    w.controlsWithoutTopic += pages.controlsWithoutTopic();
    for (const auto& [name, count] : pages.linksIntoOtherHelps())
        w.otherHelps[name] += count;
}

void ConversionRun::summarize(Work& w)
{
    for (const QString& line : std::as_const(w.pageLines))
        report(line);
    // The pages are written and counted: the open helps go (nothing of them is
    // read again), and so does the plan.
    closeHelps();
    std::vector<PlannedFile>().swap(w.plan.files);
    reportMissingTargets(*w.project, w.deadLinks, w.controlsWithoutTopic, {w.otherHelps.cbegin(), w.otherHelps.cend()});
    w.project->placeIdentifiers([&w](const QString& file) { return w.pageTitles.value(file); });
}

void ConversionRun::finish(Work& w)
{
    if (!m_target->writeProject(*w.project))
        return;
    const OutputCounts counts = m_target->counts();
    m_filesWritten = counts.files;
    m_contentsWritten = counts.contents;
    m_keywordsWritten = counts.keywords;
    reportLosses();
    if (m_target->finish())
        m_committed = m_target->commit();
}

void ConversionRun::generatorStarts()
{
    // The helps are not read again while the generator works.
    closeHelps();
    m_host.progress(RunStage::Generating, 0, 0, 0, 0);
}

HelpAddressBook ConversionRun::addressesOf(int help, const std::vector<std::shared_ptr<const HelpNames>>& names) const
{
    const auto folderOf = [this](int h) {
        return h == 0 ? QStringList()
                      : QStringList{HelpNames(m_lowercase).ApplyFileNameCase(m_merged.at(h - 1).folder)};
    };
    HelpAddressBook book(ExtractFileName(help == 0 ? CHM->Filename() : m_merged.at(help - 1).path));
    book.setOwnFolder(folderOf(help));
    for (int h = 0; h < helpCount(); ++h) {
        if (h == help)
            continue;
        const QStringList fileNames =
            h == 0 ? QStringList{ExtractFileName(CHM->Filename())} : m_merged.at(h - 1).fileNames;
        for (const QString& fileName : fileNames)
            book.addSameFile(fileName, folderOf(h), names[size_t(h)]);
    }
    // The helps of a batch lie in Qt help files of their own; one merged into
    // this one is found here first. A format without qthelp:// addresses
    // leaves links into them as they are (counted as links into other helps).
    if (m_output.format().qthelpLinks)
        for (const ShelfHelp& other : Shelf)
            book.addOtherFile(other.fileName, other.nameSpace, other.virtualFolder, other.names);
    return book;
}

QString ConversionRun::shownPath(int help, const QString& chmPath) const
{
    return help == 0 ? chmPath : m_merged.at(help - 1).folder + u'\\' + chmPath;
}

void ConversionRun::closeHelps()
{
    if (CHM)
        CHM->CloseFile();
    for (int i = 0; i < m_merged.size(); ++i)
        if (m_merged.at(i).reader)
            m_merged.at(i).reader->CloseFile();
}

ConversionRun::IndexReading ConversionRun::startIndex(TCHMReader& help, qint64 maxKeywords)
{
    // For a help of many keywords, parsing the index is the longest step before
    // the first file: it runs on a thread of its own while the contents and the
    // keyword trees are read.
    IndexReading reading;
    reading.maxKeywords = maxKeywords;
    const HelpCodec codec = help.Codec();
    const QByteArray hhk = help.BaseHHK();
    // The helps converted before it took every keyword the bound allows: its
    // index is not read at all.
    reading.skipped = maxKeywords <= 0 && !help.IndexSitemapNames(hhk).isEmpty();
    if (reading.skipped) {
        std::promise<IndexReading::Parsed> nothing;
        nothing.set_value({});
        reading.parsed = nothing.get_future();
        return reading;
    }
    // An index file too large to hold is read as it is decoded, after the contents.
    for (const QString& name : help.IndexSitemapNames(hhk)) {
        const int listed = help.Files().IndexOf(name);
        reading.streamed =
            reading.streamed || (listed >= 0 && help.Files().Objects(listed) > TCHMReader::kMaxFileInMemory);
    }
    reading.parsed = std::async(std::launch::async, [sitemaps = reading.streamed ? std::vector<QByteArray>()
                                                                                 : help.GetIndexSitemaps(hhk),
                                                     codec, maxKeywords] {
        IndexReading::Parsed parsed;
        for (const QByteArray& sitemap : sitemaps) {
            qint64 filed = 0;
            for (const auto& target : parsed.list.entries())
                filed += target.object.Count();
            parsed.leftOut += ParseIndex(SitemapBytes(sitemap), parsed.list, codec, sitemap.size(), maxKeywords - filed)
                                  .leftOutEntries;
        }
        return parsed;
    });
    return reading;
}

HelpControlKeywords ConversionRun::readIndex(HelpProject& project, TCHMReader& help, IndexReading reading,
                                             const TargetPlacer& place)
{
    const HelpCodec codec = help.Codec();
    const QByteArray hhk = help.BaseHHK();
    const std::vector<KeywordTreeEntry> keywordEntries = help.GetKeywordEntries(m_keywordPairsLeft);
    const std::vector<KeywordTreeEntry> associative = help.GetAKeywordEntries(m_identifierPairsLeft);
    m_keywordPairsLeft -= qint64(keywordEntries.size());
    reportNotes(help);
    IndexReading::Parsed parsed = reading.parsed.get();
    if (reading.skipped)
        report(QStringLiteral("The index is left out: the help files converted before it reach %1 keywords")
                   .arg(TCHMReader::kMaxIndexKeywords));
    else if (reading.streamed)
        parsed.list = help.GetHHK(hhk, reading.maxKeywords);
    else if (parsed.leftOut > 0)
        report(TCHMReader::IndexLeftOutLine(reading.maxKeywords, parsed.leftOut));
    const TIndexList index = std::move(parsed.list);
    // What the helps converted together have left of the bound.
    for (const auto& target : index.entries())
        m_keywordsLeft -= target.object.Count();
    m_keywordsLeft = std::max<qint64>(0, m_keywordsLeft);

    // Keywords that only the binary keyword tree holds (placed inside pages).
    const TIndexList treeOnly = KeywordsMissingFromIndex(index, keywordEntries, codec);
    // The keywords for help controls are gathered while the project takes the index.
    std::future<HelpControlKeywords> linkKeywords = std::async(std::launch::async, [&] {
        return GatherHelpControlKeywords(associative, {{&index, codec}, {&treeOnly, HelpCodec(kCodePageUtf8)}});
    });
    project.addIndexKeywords(index, codec, place);
    project.addIndexKeywords(treeOnly, HelpCodec(kCodePageUtf8), place);
    TStringList aKeywords;
    try {
        // The pairs of the tree GetAKeywordEntries read, under the same bound.
        help.GetAKeywords(aKeywords, false, m_identifierPairsLeft);
    } catch (const ECHMFileError& e) {
        // A damaged lookup file costs the identifiers, not the whole help.
        aKeywords.Clear();
        report(QStringLiteral("Cannot read the help's identifiers: %1").arg(QString::fromUtf8(e.what())));
    }
    m_identifierPairsLeft -= std::max<qint64>(qint64(associative.size()), aKeywords.Count());
    m_identifierPairsLeft = std::max<qint64>(0, m_identifierPairsLeft);
    QHash<QString, QString> utf8Paths;
    for (const KeywordTreeEntry& entry : associative) {
        const QString utf8 = Utf8Reading(entry.pathBytes);
        if (!utf8.isNull())
            utf8Paths.insert(entry.path, utf8);
    }
    project.addIdentifiers(aKeywords, utf8Paths, place);
    reportNotes(help);
    return linkKeywords.get();
}

bool ConversionRun::makeRunFolder(const ExtractionPlan& plan)
{
    m_runFolder = std::make_unique<RunFolder>();
    QString why;
    if (!m_runFolder->create(ChooseTemporaryBase(plan.byteCount), ExtractFileBaseName(m_settings.edCHM), &why)) {
        error(why);
        return false;
    }
    m_tempFolder = m_runFolder->filesFolder();
    // Decoded frames that wait on disk go to the same file system as the files.
    for (int h = 0; h < helpCount(); ++h)
        helpReader(h).SetSpillFolder(m_runFolder->path());
    // All or nothing: the files must fit into the folder before the first one is
    // written. Decoded data that waits on disk may use what they leave free.
    const qint64 needed = ExtractionSpaceNeeded(plan.byteCount);
    qint64 freeBytes = -1;
    const QString noRoom = CheckExtractionSpace(m_tempFolder, needed, &freeBytes);
    if (!noRoom.isEmpty()) {
        error(noRoom);
        return false;
    }
    // What the files leave free, shared by the helps.
    if (freeBytes >= 0)
        for (int h = 0; h < helpCount(); ++h)
            helpReader(h).LimitSpill((freeBytes - needed) / helpCount());
    return true;
}

namespace {

// Into every sink, until one does not take it; a sink's failure comes as the
// line that says so.
std::pair<NewFile, QString> addToSinks(const std::vector<FileSink*>& sinks, std::vector<SinkFile>& files,
                                       const QString& name, NewFile written, QString why, size_t failedSink)
{
    for (size_t k = 0; k < sinks.size() && written == NewFile::Written; ++k) {
        written = sinks[k]->add(std::move(files[k]), &why);
        failedSink = k;
    }
    if (written == NewFile::Failed)
        why = sinks[failedSink]->failureLine(name, why);
    return {written, why};
}

} // namespace

// What writing the files has done so far (writeFiles).
struct ConversionRun::FileWriting {
    const std::vector<FileSink*>& sinks;
    HelpProject& project;
    QHash<QString, QString>& pageTitles;
    bool anyWritten = false;
    bool ended = false; // the run ends: a sink failed, or it was stopped
};

bool ConversionRun::settleFile(FileWriting& writing, const QString& chmPath, NewFile written, const QString& why,
                               bool addedPage)
{
    switch (written) {
    case NewFile::Written:
        return true;
    case NewFile::NameTaken:
    case NewFile::NameRefused:
        report(addedPage ? QStringLiteral("Cannot add the page \"%1\": %2").arg(QuoteForLog(chmPath), why)
                         : QStringLiteral("Cannot extract \"%1\": %2").arg(QuoteForLog(chmPath), why));
        return false;
    case NewFile::Failed:
        break;
    }
    error(why);
    writing.ended = true;
    return false;
}

void ConversionRun::takeFile(FileWriting& writing, PipelineFile& file)
{
    const PlannedFile& planned = *file.planned;
    const QString shown = shownPath(planned.help, planned.chmPath);
    if (!file.failure.isEmpty()) {
        report(QStringLiteral("Cannot extract \"%1\": %2").arg(QuoteForLog(shown), file.failure));
        if (planned.refused.isEmpty()) {
            ++m_losses.filesUnread;
            m_unreadFiles.insert(planned.file.fileText);
        }
        return;
    }
    if (!file.note.isEmpty())
        report(file.note);
    QString title;
    for (const SinkFile& forSink : file.forSinks)
        if (title.isEmpty())
            title = forSink.title;
    const auto [written, why] = addToSinks(writing.sinks, file.forSinks, planned.file.fileText, file.copied,
                                           file.copyProblem, file.copyFailedSink);
    if (!settleFile(writing, shown, written, why, false))
        return;
    writing.project.addFile(planned.file.fileText);
    if (!title.isEmpty())
        if (const auto wanted = writing.pageTitles.find(planned.file.fileText); wanted != writing.pageTitles.end())
            *wanted = title;
    writing.anyWritten = true;
    for (PipelineFile::Added& added : file.added) {
        const auto [addedWritten, addedWhy] =
            addToSinks(writing.sinks, added.forSinks, added.fileText, NewFile::Written, QString(), 0);
        if (settleFile(writing, added.chmPath, addedWritten, addedWhy, true))
            writing.project.addFile(added.fileText);
    }
}

bool ConversionRun::writeFiles(const ExtractionPlan& plan, HelpProject& project, FilePipeline& pipeline,
                               QHash<QString, QString>& pageTitles)
{
    const RunStage stage = m_output.format().filesStage;
    m_losses.filesPlanned = plan.fileCount;
    // A help that holds nothing for the Qt help (only its own system files, as
    // damaged ones do) would make an empty Qt help file that looks like success.
    // Files refused by their stated length are planned, so that each gets its
    // line before the run ends.
    if (plan.files.empty()) {
        error(QStringLiteral("The help file %1 holds no file for the Qt help file").arg(m_settings.edCHM));
        return false;
    }
    FileWriting writing{pipeline.sinks(), project, pageTitles};
    qint64 filesDone = 0;
    qint64 bytesDone = 0;
    m_host.progress(stage, 0, plan.fileCount, 0, plan.byteCount);
    project.reserveFiles(project.files().size() + plan.fileCount);
    pipeline.run([&](PipelineFile&& file) {
        if (m_errorReported || !mayGoOn(stage)) {
            writing.ended = true;
            return false;
        }
        takeFile(writing, file);
        if (writing.ended)
            return false;
        if (file.planned->refused.isEmpty()) {
            bytesDone = AddSizes(bytesDone, file.planned->size);
            m_host.progress(stage, ++filesDone, plan.fileCount, bytesDone, plan.byteCount);
        }
        return true;
    });
    if (writing.ended)
        return false;
    // Single files may be damaged; a help none of whose files could be read is
    // not converted, whatever would be made of the rest (also when every one was
    // refused before it was read).
    if (!writing.anyWritten && mayGoOn(stage)) {
        error(QStringLiteral("Cannot extract any file of the help file %1").arg(m_settings.edCHM));
        return false;
    }
    // Once more after the last file, which may have taken long.
    return !m_errorReported && mayGoOn(stage);
}

void ConversionRun::reportLosses()
{
    if (!m_losses.any())
        return;
    // Plain numbers: scripts read this line.
    report(QStringLiteral("Files that could not be read from the help file: %1 of %2; contents entries and keywords "
                          "that lost their page: %3")
               .arg(m_losses.filesUnread)
               .arg(m_losses.filesPlanned)
               .arg(m_losses.targetsLost));
    m_host.conversionLosses(m_losses);
}

void ConversionRun::reportMissingTargets(const HelpProject& project, qint64 deadPageLinks, qint64 controlsWithoutTopic,
                                         const std::vector<std::pair<QString, qint64>>& otherHelpLinks)
{
    m_losses.targetsLost = TargetsOfFiles(project, m_unreadFiles);
    const QStringList lines = MissingTargetLines(project, deadPageLinks, controlsWithoutTopic, kMaxMissingTargetLines,
                                                 m_unreadFiles, m_leftOutFiles)
                              + OtherHelpLinkLines(otherHelpLinks);
    if (lines.isEmpty())
        return;
    report(QString());
    for (const QString& line : lines)
        report(line);
    report(QString());
}

void ConversionRun::cleanUp()
{
    m_target.reset();
    closeHelps();
    CHM.reset();
    m_merged = MergedHelps();
    if (m_runFolder && m_runFolder->exists()) {
        // A run that was stopped leaves nothing behind, whatever the option
        // says: its files are a part of the help, and nobody is waiting for them.
        if (m_settings.cbKeepTemp && !m_stopped) {
            m_runFolder->keep();
            report(QStringLiteral("Temporary folder: %1").arg(m_tempFolder));
            m_host.showFolder(m_tempFolder);
        }
        m_runFolder.reset();
    }
    // A stopped run produced nothing: it must not look like a success.
    if ((m_errorReported || m_stopped) && m_resultCode == 0)
        m_resultCode = 1;
}

} // namespace tarvel
