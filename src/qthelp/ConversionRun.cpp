/*
 * Converts a CHM help file into a Qt help (.qch) file in one run. btnPublishClick checks the
 * settings, empties the output file, makes a private temp folder and opens the CHM reader. work
 * then builds a QtHelpProject from the contents, index keywords and identifiers, extract writes
 * each listed file into the temp folder, and runGenerator runs the generator on the saved .qhp.
 * cleanUp closes the reader and removes or keeps the run folder. m_resultCode holds the outcome:
 * error and ConsoleError set it to 1, and ConsoleDone keeps the generator's exit code only when
 * nothing has failed before.
 */
#include "qthelp/ConversionRun.h"

#include "chm/CHMReader.h"
#include "qthelp/ContentsLoader.h"
#include "qthelp/GeneratorRunner.h"
#include "qthelp/IndexKeywords.h"
#include "qthelp/PageStep.h"
#include "qthelp/QtHelpNameRules.h"
#include "qthelp/QtHelpProject.h"
#include "util/CodePages.h"
#include "util/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace tarvel {

namespace {

// The extension is lower-cased before the comparison, so "Topic.HTM" and "Topic.htm" are both
// pages; the compared values include the leading dot.
bool isPage(const QString& chmPath)
{
    const QString ext = LowerAscii(ExtractFileExt(chmPath, kChmDelims));
    return ext == u".htm" || ext == u".html" || ext == u".xhtm" || ext == u".xhtml";
}

bool isStyleSheet(const QString& chmPath)
{
    return LowerAscii(ExtractFileExt(chmPath, kChmDelims)) == u".css";
}

// Deletes an existing output file and leaves an empty one in its place for the
// generator to overwrite. A file whose owner may not write it counts as
// protected, also for users whom the system would let delete it.
bool prepareOutputFile(const QString& path)
{
    // A dangling symbolic link does not exist for QFileInfo but is still removed, so the new file
    // replaces the link instead of being created through it.
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (info.isDir() || !(info.permissions() & QFile::WriteOwner) || !QFile::remove(path))
            return false;
    }
    // O_EXCL makes the open fail if anything has appeared at the path since the removal. The mode
    // 0666 is still reduced by the process umask.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void writeFileOrThrow(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write or a failed flush counts as a failure too. The exception is caught in
    // btnPublishClick, which logs it and still runs cleanUp.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2").arg(path, f.errorString()).toStdString());
}

} // namespace

ConversionRun::ConversionRun(ConversionSettings settings, RunLog& log)
    : m_settings(std::move(settings)), m_log(log)
{
}

ConversionRun::~ConversionRun() = default;

// Callers return right after this, so the first failed check ends the run with result 1.
void ConversionRun::error(const QString& line)
{
    m_log.ReportError(line, true);
    m_resultCode = 1;
}

void ConversionRun::btnPublishClick()
{
    // Each run resets its state, so one object can be run again; AllFilesLowercase is taken from
    // the settings before work and extract read it.
    m_tree.Clear();
    m_log.startRun();
    m_resultCode = 0;
    m_tempFolder.clear();
    AllFilesLowercase = m_settings.cbCreateInlineCSS;

    // A log file that cannot be opened is dropped, and the run goes on without one.
    if (!m_settings.LogFileName.isEmpty() && !m_log.openLogFile(m_settings.LogFileName))
        m_settings.LogFileName.clear();

    const QString& generator = m_settings.EdQtHelpGenerator;
    if (!QFileInfo(generator).isFile()) {
        error(QStringLiteral("%1 not found.").arg(generator));
        return;
    }
    if (!prepareOutputFile(m_settings.EdQCH)) {
        error(QStringLiteral("Cannot create/overwrite output file \"%1\"").arg(m_settings.EdQCH));
        return;
    }
    if (QString(m_settings.edNamespace).replace(u' ', u'.').isEmpty()) {
        error(QStringLiteral("Please specify a namespace for the help file"));
        return;
    }
    // The namespace and virtual folder must also pass the naming rules; an empty line from
    // HelpNamesErrorLine means they do.
    if (const QString line = HelpNamesErrorLine(m_settings.edNamespace, m_settings.edVirtualFolder); !line.isEmpty()) {
        error(line);
        return;
    }

    // A folder of its own for every run: runs of help files with the same name
    // (parallel builds) must not share or delete each other's files.
    QTemporaryDir runFolder(QDir::tempPath() + QStringLiteral("/tarvel-XXXXXX"));
    // Without this the folder would be deleted when runFolder goes out of scope at the end of this
    // method, including when cbKeepTemp asks to keep it; cleanUp removes it instead.
    runFolder.setAutoRemove(false);
    // The files go into a subfolder named with ExtractFileBaseName of the CHM path, inside the
    // unique tarvel-XXXXXX folder.
    m_tempFolder = runFolder.path() + u'/' + ExtractFileBaseName(m_settings.edCHM);
    if (!runFolder.isValid() || !QDir().mkpath(m_tempFolder)) {
        error(QStringLiteral("Cannot create temp dir \"%1\"").arg(m_tempFolder));
        if (runFolder.isValid())
            QDir(runFolder.path()).removeRecursively();
        return;
    }
    // m_runFolder is set only once the folder exists, because cleanUp removes whatever it names.
    m_runFolder = runFolder.path();

    CHM = std::make_unique<TCHMReader>();
    if (!CHM->OpenFile(m_settings.edCHM)) {
        error(QStringLiteral("Cannot open CHM file ") + m_settings.edCHM);
        CHM.reset();
        // cleanUp is not reached on this path, so the run folder is removed here.
        QDir(m_runFolder).removeRecursively();
        return;
    }

    try {
        work();
    } catch (const std::exception& e) {
        error(QString::fromStdString(e.what()));
    }
    cleanUp();
}

void ConversionRun::work()
{
    // Progress lines pass false, as ConsoleLine does for generator output; error() passes true.
    m_log.ReportError(m_settings.edCHM + QStringLiteral(" opened"), false);

    QtHelpProjectHead head;
    head.nameSpace = m_settings.edNamespace;
    head.virtualFolder = m_settings.edVirtualFolder;
    head.customFilterName = m_settings.edCustomFilterName;
    // The attributes come from one settings string and are logged with 1-based numbers, starting
    // with "filter attribute 1".
    head.filterAttributes = SplitFilterAttributes(m_settings.edCustomFilterAttributes);

    m_log.ReportError(QString(), false);
    m_log.ReportError(QStringLiteral("--- Qt help file settings ---"), false);
    m_log.ReportError(QString(), false);
    m_log.ReportError(QStringLiteral("namespace = ") + head.nameSpace, false);
    m_log.ReportError(QStringLiteral("virtual folder = ") + head.virtualFolder, false);
    m_log.ReportError(QStringLiteral("custom filter = ") + head.customFilterName, false);
    for (qsizetype i = 0; i < head.filterAttributes.size(); ++i)
        m_log.ReportError(QStringLiteral("  filter attribute %1 = %2").arg(i + 1).arg(head.filterAttributes[i]), false);
    m_log.ReportError(QString(), false);

    // The names are built from the CHM's whole file list once; extract gets the same object back
    // through project.names().
    HelpNames names(AllFilesLowercase);
    names.setFileList(CHM->Files());
    QtHelpProject project(head, names);

    LoadTOCTree(m_tree, *CHM);
    project.addContents(m_tree, CHM->Title(), CHM->DefaultTopic(), Utf8Reading(CHM->DefaultTopicBytes()));

    const HelpCodec codec = CHM->Codec();
    const TIndexList index = CHM->GetHHK(CHM->BaseHHK());
    // HHK keywords are decoded with the CHM's own codec. The ones found only in the binary keyword
    // tree are already UTF-8, so they are added with a UTF-8 codec.
    project.addIndexKeywords(index, codec);
    // Keywords that only the binary keyword tree holds (placed inside pages).
    project.addIndexKeywords(KeywordsMissingFromIndex(index, CHM->GetKeywordEntries(), codec),
                             HelpCodec(kCodePageUtf8));
    TStringList aKeywords;
    CHM->GetAKeywords(aKeywords, false);
    QHash<QString, QString> utf8Paths;
    // Only A-keyword paths with a non-null UTF-8 reading get an entry, mapping the stored path to
    // that reading.
    for (const KeywordTreeEntry& entry : CHM->GetAKeywordEntries()) {
        const QString utf8 = Utf8Reading(entry.pathBytes);
        if (!utf8.isNull())
            utf8Paths.insert(entry.path, utf8);
    }
    project.addIdentifiers(aKeywords, utf8Paths);

    // On an error or a close request, no project file is saved and the generator is not run.
    if (!extract(project))
        return;

    // For example, EdQCH "/out/help.qch" gives "help.qhp" inside the temp folder.
    const QString projectFile =
        m_tempFolder + u'/' + ChangeFileExt(ExtractFileName(m_settings.EdQCH), QStringLiteral(".qhp"));
    QString saveError;
    if (!project.save(projectFile, &saveError))
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2").arg(projectFile, saveError).toStdString());
    m_log.ReportError(QStringLiteral("Start ") + ExtractFileName(m_settings.EdQtHelpGenerator), false);
    runGenerator(projectFile);
}

bool ConversionRun::extract(QtHelpProject& project)
{
    const HelpNames& names = project.names();
    // Copied: the list must not change under the loop.
    const TStringList files = CHM->Files();
    // Only folders that were created are remembered. After a failed mkpath, the next file in that
    // folder tries again and reports again.
    QSet<QString> createdFolders;
    PageStepOptions pageOptions;
    pageOptions.rewrite = AllFilesLowercase;
    pageOptions.inlineStyles = InlineStyles;
    PageStep pages(*CHM, names, CHM->CodePage(), std::move(pageOptions));
    for (const auto& entry : files.entries()) {
        // Events are handled before each file so that a close request or a reported error stops
        // the loop between files.
        m_log.processEvents();
        if (m_log.ErrorReported || m_log.CloseRequested)
            return false;
        // fileRule decides whether a file is listed and where it goes; unlisted files are neither
        // added to the project nor written.
        const ProjectFile file = names.fileRule(entry.text);
        if (!file.listed)
            continue;
        QString folder = m_tempFolder;
        if (!file.folder.isEmpty()) {
            folder += u'/' + file.folder;
            if (!createdFolders.contains(folder)) {
                if (QDir().mkpath(folder))
                    createdFolders.insert(folder);
                else
                    error(QStringLiteral("Cannot create temp dir \"%1\"").arg(folder));
            }
        }
        project.addFile(file.fileText);
        const QByteArray bytes = CHM->GetFile(entry.text);
        const QString target = folder + u'/' + file.name;
        // Pages are rewritten and may log a note, style sheets are repaired, and every other file
        // is written as stored.
        if (isPage(entry.text)) {
            const PageStepResult page = pages.rewritePage(entry.text, bytes);
            if (!page.note.isEmpty())
                m_log.ReportError(page.note, false);
            writeFileOrThrow(target, page.bytes);
        } else if (isStyleSheet(entry.text)) {
            writeFileOrThrow(target, pages.repairStyleSheet(entry.text, bytes));
        } else {
            writeFileOrThrow(target, bytes);
        }
    }
    // This check also catches an error or close request raised while the last file was written.
    return !m_log.ErrorReported && !m_log.CloseRequested;
}

void ConversionRun::runGenerator(const QString& projectFile)
{
    GeneratorRunner runner;
    runner.setRuntimeParent(m_runFolder);
    runner.OnLine = [this](const QString& line) { ConsoleLine(line); };
    runner.OnError = [this](const QString& message) { ConsoleError(message); };
    runner.OnDone = [this](int exitCode) { ConsoleDone(exitCode); };
    // The generator is started in the temp folder with the arguments projectFile, -o and EdQCH,
    // and it stops once an error has been reported to the log.
    runner.Run(m_settings.EdQtHelpGenerator, {projectFile, QStringLiteral("-o"), m_settings.EdQCH}, m_tempFolder,
               [this] { return m_log.ErrorReported; });
}

void ConversionRun::ConsoleLine(const QString& line)
{
    m_log.ReportError(QStringLiteral("qhelpgenerator: ") + line, false);
}

void ConversionRun::ConsoleError(const QString& message)
{
    m_log.ReportError(QStringLiteral("qhelpgenerator: ") + message, true);
    m_resultCode = 1;
}

// A non-zero result set earlier is never replaced by the generator's exit code, even an exit code
// of 0.
void ConversionRun::ConsoleDone(int exitCode)
{
    if (m_resultCode == 0)
        m_resultCode = exitCode;
}

// This runs only after the run folder was created and the CHM was opened; removing m_runFolder
// also removes the temp folder inside it.
void ConversionRun::cleanUp()
{
    if (CHM) {
        CHM->CloseFile();
        CHM.reset();
    }
    if (m_settings.cbKeepTemp) {
        m_log.ReportError(QStringLiteral("Temporary folder: %1").arg(m_tempFolder), false);
        if (!m_settings.BatchMode)
            m_log.showFolder(m_tempFolder);
    } else {
        QDir(m_runFolder).removeRecursively();
    }
    // An error reported to the log without going through error() still makes the result non-zero.
    if (m_log.ErrorReported && m_resultCode == 0)
        m_resultCode = 1;
}

} // namespace tarvel
