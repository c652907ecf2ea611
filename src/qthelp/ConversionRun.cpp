#include "qthelp/ConversionRun.h"

#include "chm/CHMReader.h"
#include "qthelp/ContentsLoader.h"
#include "qthelp/ExtractionSpace.h"
#include "qthelp/GeneratorRunner.h"
#include "qthelp/PageEncoding.h"
#include "qthelp/QtHelpProject.h"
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

// Pages are decoded and re-encoded whole; a larger one is written as it is.
constexpr qint64 kMaxTranscodedPage = 16 * 1024 * 1024;

bool isPage(const QString& chmPath)
{
    const QString ext = LowerAscii(ExtractFileExt(chmPath, kChmDelims));
    return ext == u".htm" || ext == u".html" || ext == u".xhtm" || ext == u".xhtml";
}

// Deletes an existing output file and leaves an empty one in its place for the
// generator to overwrite. A file whose owner may not write it counts as
// protected, also for users whom the system would let delete it.
bool prepareOutputFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (info.isDir() || !(info.permissions() & QFile::WriteOwner) || !QFile::remove(path))
            return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void writeFileOrThrow(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2").arg(path, f.errorString()).toStdString());
}

// Copies an internal file to path as it is decoded, never whole in memory. A file
// that cannot be read leaves nothing behind.
void copyFileOrThrow(TCHMReader& chm, const QString& internal, const QString& path)
{
    QFile f(path);
    try {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !chm.CopyFileTo(internal, f) || !f.flush())
            throw std::runtime_error(
                QStringLiteral("Cannot write file \"%1\": %2").arg(path, f.errorString()).toStdString());
    } catch (const ECHMFileError&) {
        f.remove();
        throw;
    }
}

} // namespace

ConversionRun::ConversionRun(ConversionSettings settings, RunLog& log)
    : m_settings(std::move(settings)), m_log(log)
{
}

ConversionRun::~ConversionRun() = default;

void ConversionRun::error(const QString& line)
{
    m_log.ReportError(line, true);
    m_resultCode = 1;
}

void ConversionRun::btnPublishClick()
{
    m_tree.Clear();
    m_log.startRun();
    m_resultCode = 0;
    m_tempFolder.clear();
    AllFilesLowercase = m_settings.cbCreateInlineCSS;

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
        error(QStringLiteral("Please sepecify a namespace for the help file"));
        return;
    }

    // A folder of its own for every run: runs of help files with the same name
    // (parallel builds) must not share or delete each other's files.
    QTemporaryDir runFolder(QDir::tempPath() + QStringLiteral("/tarvel-XXXXXX"));
    runFolder.setAutoRemove(false);
    m_tempFolder = runFolder.path() + u'/' + ExtractFileBaseName(m_settings.edCHM);
    if (!runFolder.isValid() || !QDir().mkpath(m_tempFolder)) {
        error(QStringLiteral("Cannot create temp dir \"%1\"").arg(m_tempFolder));
        if (runFolder.isValid())
            QDir(runFolder.path()).removeRecursively();
        return;
    }
    m_runFolder = runFolder.path();

    CHM = std::make_unique<TCHMReader>();
    CHM->SetSpillFolder(m_runFolder);
    if (!CHM->OpenFile(m_settings.edCHM)) {
        error(QStringLiteral("Cannot open CHM file ") + m_settings.edCHM);
        CHM.reset();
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
    m_log.ReportError(m_settings.edCHM + QStringLiteral(" opened"), false);

    QtHelpProjectHead head;
    head.nameSpace = m_settings.edNamespace;
    head.virtualFolder = m_settings.edVirtualFolder;
    head.customFilterName = m_settings.edCustomFilterName;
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

    HelpNames names(AllFilesLowercase);
    names.setFileList(CHM->Files());
    QtHelpProject project(head, names);

    LoadTOCTree(m_tree, *CHM);
    project.addContents(m_tree, CHM->Title(), CHM->DefaultTopic());

    const QtHelpProject::TextConverter text = [this](const QByteArray& b) { return CHM->WideValue(b); };
    project.addIndexKeywords(CHM->GetHHK(CHM->BaseHHK()), text, text);
    TStringList aKeywords;
    CHM->GetAKeywords(aKeywords, false);
    project.addIdentifiers(aKeywords);

    if (!extract(project))
        return;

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

    // All or nothing: the files must fit into the temporary folder before the first
    // one is written. Decoded data that waits on disk may use what they leave free.
    qint64 sizes = 0;
    for (const auto& entry : files.entries())
        if (names.fileRule(entry.text).listed)
            sizes = AddSizes(sizes, entry.object);
    const qint64 needed = ExtractionSpaceNeeded(sizes);
    qint64 freeBytes = -1;
    const QString noRoom = CheckExtractionSpace(m_tempFolder, needed, &freeBytes);
    if (!noRoom.isEmpty()) {
        error(noRoom);
        return false;
    }
    if (freeBytes >= 0)
        CHM->LimitSpill(freeBytes - needed);

    QSet<QString> createdFolders;
    for (const auto& entry : files.entries()) {
        m_log.processEvents();
        if (m_log.ErrorReported || m_log.CloseRequested)
            return false;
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
        const QString target = folder + u'/' + file.name;
        const bool page = isPage(entry.text);
        if (page && entry.object <= kMaxTranscodedPage) {
            writeFileOrThrow(target, TranscodePageToUtf8(CHM->GetFile(entry.text), CHM->CodePage()));
            continue;
        }
        if (page)
            m_log.ReportError(QStringLiteral("Page \"%1\" is larger than %2 MiB: written as it is, not converted "
                                             "to UTF-8")
                                  .arg(entry.text)
                                  .arg(kMaxTranscodedPage / (1024 * 1024)),
                              false);
        copyFileOrThrow(*CHM, entry.text, target);
    }
    return !m_log.ErrorReported && !m_log.CloseRequested;
}

void ConversionRun::runGenerator(const QString& projectFile)
{
    GeneratorRunner runner;
    runner.OnLine = [this](const QString& line) { ConsoleLine(line); };
    runner.OnError = [this](const QString& message) { ConsoleError(message); };
    runner.OnDone = [this](int exitCode) { ConsoleDone(exitCode); };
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

void ConversionRun::ConsoleDone(int exitCode)
{
    if (m_resultCode == 0)
        m_resultCode = exitCode;
}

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
    if (m_log.ErrorReported && m_resultCode == 0)
        m_resultCode = 1;
}

} // namespace tarvel
