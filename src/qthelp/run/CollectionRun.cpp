#include "qthelp/run/CollectionRun.h"

#include "qthelp/collection/CollectionFileList.h"
#include "qthelp/collection/CollectionProject.h"
#include "qthelp/generator/RunFolder.h"
#include "qthelp/generator/TemporaryPlace.h"
#include "qthelp/output/StagedOutput.h"
#include "qthelp/run/ConversionSettings.h"
#include "util/FileSystem.h"
#include "util/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace tarvel {

namespace {

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString toolName(const char* tool)
{
    return QLatin1String(tool) + QLatin1String(kExeSuffix);
}

} // namespace

QString CollectionGenerator(const QString& helpGenerator)
{
    const QString collectionGenerator = ExtractFilePath(helpGenerator) + toolName("qcollectiongenerator");
    return QFileInfo(collectionGenerator).isFile() ? collectionGenerator : helpGenerator;
}

QString FindAssistant(const QString& helpGenerator)
{
    if (!helpGenerator.isEmpty()) {
        const QString beside = ExtractFilePath(helpGenerator) + toolName("assistant");
        if (isExecutableFile(beside))
            return beside;
    }
    const QString inQt = QLibraryInfo::path(QLibraryInfo::BinariesPath) + u'/' + toolName("assistant");
    return isExecutableFile(inQt) ? inQt : QString();
}

QString AssistantCachedCollection(const QString& qhcFile)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || ExtractFileName(qhcFile).isEmpty())
        return QString();
    return data + QStringLiteral("/QtProject/Assistant/") + ExtractFileName(qhcFile);
}

CollectionRun::CollectionRun(CollectionSettings settings, RunHost& host)
    : HostedRun(host), m_settings(std::move(settings))
{
}

void CollectionRun::btnCreateCollectionClick()
{
    CollectionFileList list;
    list.setEntries(m_settings.lbCollectionFiles);
    DoCreateCollection(m_settings.EdQHC, list.text(), false, true);
}

void CollectionRun::DoCreateCollection(const QString& qhcFile, const QString& FileList, bool Silent, bool ClearMessages)
{
    resetState();

    const QString folder = ExtractFilePath(qhcFile);
    if (qhcFile.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir()) {
        m_host.showMessage(
            QStringLiteral("Collection file \"%1\" is not specified or directory not exists.").arg(qhcFile));
        m_resultCode = 1;
        return;
    }

    if (!create(qhcFile, FileList)) {
        // Stopped by the user, who knows it: no message about it.
        if (ClearMessages && m_stopped) {
            m_resultCode = 1;
            return;
        }
        // The generator's own lines stay in the log: they say what went wrong.
        // A message box names the cause too, since the log may not be in sight.
        const QString message = QStringLiteral("Cannot create collection file \"%1\"").arg(qhcFile);
        if (ClearMessages)
            m_host.showMessage(failureReason().isEmpty() ? message
                                                         : message + QStringLiteral(":\n\n") + failureReason());
        else
            m_host.ReportError(message, true);
        if (m_resultCode == 0)
            m_resultCode = 1;
        return;
    }

    if (ClearMessages)
        m_host.clearLog();
    // Assistant shows its own copy of a collection that it opened before, not the
    // new file; without the copy it takes the new one. Only that one file goes:
    // a file of the same name anywhere else below the data folder is not ours.
    const QString cached = AssistantCachedCollection(qhcFile);
    if (!cached.isEmpty()) {
        const QFileInfo info(cached);
        if (info.isSymLink() || info.isFile())
            QFile::remove(cached);
    }
    if (!Silent) {
        const QString assistant = FindAssistant(m_settings.EdQtHelpGenerator);
        if (!assistant.isEmpty())
            m_host.startAssistant(assistant, {QStringLiteral("-collectionFile"), qhcFile});
    }
}

bool CollectionRun::create(const QString& qhcFile, const QString& FileList)
{
    // Absolute, because the generator runs in the project's folder.
    const QString project = QFileInfo(CollectionProjectPath(qhcFile)).absoluteFilePath();
    // A collection file named ".qhcp" would be its own project, and the generator
    // would replace the project with the collection.
    if (SameFile(project, qhcFile)) {
        error(QStringLiteral("The collection file \"%1\" is its own project file").arg(qhcFile));
        return false;
    }
    if (const QString why = OutputFileProblem(qhcFile); !why.isEmpty()) {
        error(OutputReplaceLine(qhcFile, why));
        return false;
    }
    StagedOutput output(qhcFile, *this, OutputShape::File, Staging::BesideOutput);

    const CollectionProject document(m_settings, SplitFileList(FileList));
    QString why;
    if (!document.save(project, &why)) {
        error(why);
        return false;
    }

    const QString generator = CollectionGenerator(m_settings.EdQtHelpGenerator);
    report(QStringLiteral("Start ") + ExtractFileName(generator));
    if (!output.prepare())
        return false;
    // The generator's runtime files go into a run folder of its own, which the
    // next run removes should this one be killed (without it, into the
    // temporary folder, where nothing would remove them).
    RunFolder runFolder;
    QString runtime;
    if (runFolder.create(ChooseTemporaryBase(0), QStringLiteral("collection"), &why))
        runtime = runFolder.runtimeFolder();
    output.generate(generator, project, ExtractFilePath(project), runtime);
    // The collection is replaced only by a complete file of a run that nobody
    // stopped; a failed generator leaves a partial file, which goes.
    return output.commit(RunStage::Generating);
}

} // namespace tarvel
