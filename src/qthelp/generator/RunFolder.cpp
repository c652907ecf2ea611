/*
 * Makes a run's own folder: abandoned "tarvel-" folders below base are removed first, then
 * OwnFolder makes a new one, then the files' folder is made inside it. The runtime folder is made
 * only when first asked for. Every subfolder goes through makeFolder, which records it with the
 * OwnFolder before creating it.
 */
#include "qthelp/generator/RunFolder.h"

#include "util/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tarvel {

namespace {

constexpr char kPrefix[] = "tarvel-";

} // namespace

bool RunFolder::create(const QString& base, const QString& helpName, QString* error)
{
    // Drops a folder that an earlier create() on this object made, so that calling create() again
    // does not leave it behind.
    remove();
    RemoveAbandonedRunFolders(base, QLatin1String(kPrefix));
    QString why;
    if (!m_folder.create(base, QLatin1String(kPrefix), &why)) {
        *error = QStringLiteral("Cannot create temp dir \"%1/%2XXXXXX\": %3").arg(base, QLatin1String(kPrefix), why);
        return false;
    }
    // Never "", "." or "..", which would put the files into the run folder's
    // parent, nor the marker's name.
    QString name = SafeFileName(helpName, QStringLiteral("help"));
    if (name == QLatin1String(OwnFolder::kMarkerName))
        name = QStringLiteral("help");
    if (!makeFolder(name)) {
        *error = QStringLiteral("Cannot create temp dir \"%1\"").arg(m_folder.path() + u'/' + name);
        remove();
        return false;
    }
    m_files = m_folder.path() + u'/' + name;
    return true;
}

QString RunFolder::runtimeFolder()
{
    // The cached path is returned; before create(), or after removal, this is empty.
    if (!m_runtime.isEmpty() || !exists())
        return m_runtime;
    // A name of its own beside the files' folder, whatever the help is called.
    const QString filesName = QFileInfo(m_files).fileName();
    // For a help named ".runtime" the files' folder takes that name, so the runtime folder becomes
    // ".runtime-1"; if all three tries fail, the result stays empty and the next call tries again.
    for (int i = 0; i < 3; ++i) {
        const QString name = i == 0 ? QStringLiteral(".runtime") : QStringLiteral(".runtime-%1").arg(i);
        if (name != filesName && makeFolder(name)) {
            m_runtime = m_folder.path() + u'/' + name;
            break;
        }
    }
    return m_runtime;
}

bool RunFolder::makeFolder(const QString& name)
{
    // The mkdir runs only after addEntry succeeds, with mode 0700.
    return m_folder.addEntry(name) && ::mkdir(QFile::encodeName(m_folder.path() + u'/' + name).constData(), 0700) == 0;
}

void RunFolder::remove()
{
    m_folder.remove();
    // A folder that still exists (for example one that was kept) keeps both paths valid.
    if (!m_folder.exists()) {
        m_files.clear();
        m_runtime.clear();
    }
}

} // namespace tarvel
