#include "qthelp/generator/RunFolder.h"

#include "util/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarvel {

RunFolder::~RunFolder()
{
    remove();
}

bool RunFolder::create(const QString& base, const QString& helpName, QString* error)
{
    RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-"));
    const QString folderTemplate = base + QStringLiteral("/tarvel-XXXXXX");
    QTemporaryDir folder(folderTemplate);
    folder.setAutoRemove(false);
    if (!folder.isValid()) {
        *error = QStringLiteral("Cannot create temp dir \"%1\": %2").arg(folderTemplate, folder.errorString());
        return false;
    }
    m_path = folder.path();
    m_lock.holdFolder(m_path);
    // Never "", "." or "..", which would put the files into the run folder's parent.
    const QString files = m_path + u'/' + SafeFileName(helpName, QStringLiteral("help"));
    if (!QDir().mkdir(files)) {
        *error = QStringLiteral("Cannot create temp dir \"%1\"").arg(files);
        remove();
        return false;
    }
    m_files = files;
    return true;
}

void RunFolder::keep()
{
    m_kept = true;
    m_lock.release();
    QFile::remove(m_path + u'/' + QLatin1String(RunLock::kLockFileName));
}

void RunFolder::remove()
{
    if (m_path.isEmpty() || m_kept)
        return;
    QDir(m_path).removeRecursively();
    m_path.clear();
    m_files.clear();
}

} // namespace tarvel
