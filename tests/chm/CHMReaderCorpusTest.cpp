// TCHMReader on the real help files of the shared corpus: every listed file of a
// well-formed file reads with exactly its listed size; a broken container opens
// with what can be read or fails with a message, and each of its files either
// reads with its listed size or raises ECHMFileError.

#include "chm/CHMReader.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

QStringList corpus(const char* folder)
{
    const QString path = test::corpusDir() + u'/' + QLatin1String(folder);
    QStringList out;
    for (const QString& name : QDir(path).entryList(QDir::Files, QDir::Name))
        out << path + u'/' + name;
    return out;
}

} // namespace

TEST(CHMReaderCorpus, WellFormedFilesReadCompletely)
{
    TARVEL_NEED_CORPUS();
    const QStringList files = corpus("valid");
    ASSERT_FALSE(files.isEmpty());
    for (const QString& chm : files) {
        TCHMReader r;
        ASSERT_TRUE(r.OpenFile(chm)) << chm.toStdString() << ": " << r.ErrorMessage().toStdString();
        ASSERT_GT(r.Files().Count(), 10) << chm.toStdString();
        EXPECT_GE(r.Files().IndexOf(QStringLiteral("#SYSTEM")), 0) << chm.toStdString();
        for (int i = 0; i < r.Files().Count(); ++i) {
            const QString path = r.Files()[i];
            EXPECT_EQ(r.GetFile(path).size(), r.Files().Objects(i)) << chm.toStdString() << " " << path.toStdString();
        }
    }
}

TEST(CHMReaderCorpus, BrokenContainersGiveTheReadablePartOrAMessage)
{
    TARVEL_NEED_CORPUS();
    const QStringList files = corpus("malformed");
    ASSERT_FALSE(files.isEmpty());
    int opened = 0;
    int readable = 0;
    for (const QString& chm : files) {
        TCHMReader r;
        if (!r.OpenFile(chm)) {
            EXPECT_FALSE(r.ErrorMessage().isEmpty()) << chm.toStdString();
            continue;
        }
        ++opened;
        for (int i = 0; i < r.Files().Count(); ++i) {
            const QString path = r.Files()[i];
            try {
                const QByteArray bytes = r.GetFile(path);
                EXPECT_EQ(bytes.size(), r.Files().Objects(i)) << chm.toStdString() << " " << path.toStdString();
                ++readable;
            } catch (const ECHMFileError& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
            }
        }
    }
    // The set holds both kinds: files whose header is broken and files with a
    // readable directory but damaged content.
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, files.size());
    EXPECT_GT(readable, 0);
}
