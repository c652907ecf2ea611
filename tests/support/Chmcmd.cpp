/*
 * Turns a ChmcmdProject into a help file by writing its files and a generated project file into a
 * temporary folder, running chmcmd there and copying the result into a cache folder. projectFile
 * builds the project text, projectHash derives the cache name from that text and every file's
 * bytes, and BuildChm returns the cached file without running chmcmd when one with that name
 * exists. Every failure yields an empty path.
 */
#include "support/Chmcmd.h"

#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace tarvel::test {

namespace {

QString chmcmdPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
}

QByteArray projectFile(const ChmcmdProject& p)
{
    // The output name is fixed; BuildChm later looks for exactly "out.chm" in the work folder.
    QByteArray hhp = "[OPTIONS]\r\nCompiled file=out.chm\r\n";
    hhp += "Title=" + EncodeCodePage(p.title, p.titleCodePage) + "\r\n";
    if (!p.defaultTopic.isEmpty())
        hhp += "Default topic=" + p.defaultTopic.toUtf8() + "\r\n";
    // chmcmd takes the LCID from the first six characters of the value.
    hhp += "Language=0x" + QByteArray::number(p.lcid, 16).rightJustified(4, '0') + "\r\n";
    if (!p.contentsFile.isEmpty())
        hhp += "Contents file=" + p.contentsFile.toUtf8() + "\r\n";
    if (!p.indexFile.isEmpty())
        hhp += "Index file=" + p.indexFile.toUtf8() + "\r\n";
    for (const QString& o : p.extraOptions)
        hhp += o.toUtf8() + "\r\n";
    hhp += "\r\n[FILES]\r\n";
    // The contents and index files are still written to the work folder by BuildChm; they are only
    // kept out of the [FILES] list.
    for (const auto& f : p.files)
        if (f.first != p.contentsFile && f.first != p.indexFile)
            hhp += f.first.toUtf8() + "\r\n";
    hhp += "\r\n" + p.extraSections.toUtf8();
    return hhp;
}

QByteArray projectHash(const ChmcmdProject& p, const QByteArray& hhp)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(hhp);
    for (const auto& f : p.files) {
        h.addData(f.first.toUtf8());
        // The NUL separators and the size before the bytes keep different splits apart: name "ab"
        // with bytes "c" and name "a" with bytes "bc" feed different streams.
        h.addData(QByteArray(1, '\0'));
        h.addData(QByteArray::number(f.second.size()));
        h.addData(QByteArray(1, '\0'));
        h.addData(f.second);
    }
    // 32 hex digits, the first 128 bits of the SHA-256, become the cache file name.
    return h.result().toHex().left(32);
}

} // namespace

bool chmcmdAvailable()
{
    return !chmcmdPath().isEmpty();
}

QString BuildChm(const ChmcmdProject& project)
{
    const QString tool = chmcmdPath();
    if (tool.isEmpty())
        return QString();
    const QByteArray hhp = projectFile(project);
    const QString cacheDir = binaryDir() + QStringLiteral("/chmcmd-cache");
    const QString target = cacheDir + u'/' + QString::fromLatin1(projectHash(project, hhp)) + QStringLiteral(".chm");
    // Any change to the project text or to a file's bytes gives a new name, so a hit never needs a
    // rebuild.
    if (QFileInfo::exists(target))
        return target;

    QTemporaryDir work;
    if (!work.isValid())
        return QString();
    // A write failure arrives as a std::exception and becomes an empty result, not a thrown one.
    try {
        for (const auto& f : project.files)
            writeFile(work.filePath(f.first), f.second);
        writeFile(work.filePath(QStringLiteral("project.hhp")), hhp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chmcmd project: %s\n", e.what());
        return QString();
    }
    TarvelRunner chmcmd;
    chmcmd.setWorkingDir(work.path());
    const TarvelRunner::Result r =
        chmcmd.runProgram(tool, {QStringLiteral("--no-html-scan"), QStringLiteral("project.hhp")});
    const QString built = work.filePath(QStringLiteral("out.chm"));
    // A zero exit code alone is not trusted: a missing out.chm also counts as failure.
    if (r.exitCode != 0 || !QFileInfo::exists(built)) {
        std::fprintf(stderr, "chmcmd failed (%d): %s%s\n", r.exitCode, r.out.constData(), r.err.constData());
        return QString();
    }
    // Copy, then rename, so that a parallel test never sees half a file.
    QDir().mkpath(cacheDir);
    // The process id keeps the partial files of parallel test processes apart.
    const QString partial = target + QStringLiteral(".part") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(partial);
    // If the copy or rename fails, another process may already have placed the target; its file is
    // used then.
    if (!QFile::copy(built, partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        if (!QFileInfo::exists(target))
            return QString();
    }
    return target;
}

} // namespace tarvel::test
