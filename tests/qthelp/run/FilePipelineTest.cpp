// The pipeline hands every file to every sink, also a file too large to hold
// whole, which is read from the help once and copied into all sinks at once.

#include "qthelp/run/FilePipeline.h"

#include "chm/CHMReader.h"
#include "qthelp/names/HelpNames.h"
#include "qthelp/output/FileSink.h"
#include "qthelp/pages/PageStep.h"
#include "support/ChmWriter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(FilePipeline, EverySinkGetsEveryFileWholeHowManySinksThereAre)
{
    QByteArray large;
    for (int i = 0; large.size() < 5000; ++i)
        large += QByteArray::number(i) + ' ';
    const QByteArray small = "<html><head><title>T</title></head><body>small</body></html>";
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"big.bin", large, true}, {"a.htm", small}}));

    for (const size_t sinkCount : {size_t(1), size_t(2), size_t(3), size_t(4)}) {
        SCOPED_TRACE(sinkCount);
        TCHMReader reader;
        ASSERT_TRUE(reader.OpenFile(chm));
        HelpNames names(false);
        names.setFileList(reader.Files());
        const ExtractionPlan plan =
            PlanExtraction(reader.Files(), names, [&](const QString& path) { return reader.StoragePosition(path); });
        SharedHelpFile help(reader);
        PageStepOptions pageOptions;
        pageOptions.rewrite = false;
        const PageStep pages([&](const QString& path) { return help.read(path); }, reader.Files(),
                             QStringLiteral("help.chm"), names, reader.CodePage(), pageOptions);
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        std::vector<std::unique_ptr<FolderSink>> owned;
        std::vector<FileSink*> sinks;
        for (size_t k = 0; k < sinkCount; ++k) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            owned.push_back(std::make_unique<FolderSink>(folders.back()->path()));
            sinks.push_back(owned.back().get());
        }
        PipelineOptions options;
        options.workers = 2;
        options.maxFileProcessedWhole = 1024; // big.bin is copied, a.htm is held
        FilePipeline pipeline(plan, help, pages, names, sinks, options);
        std::map<QString, NewFile> added;
        pipeline.run([&](PipelineFile&& file) {
            EXPECT_TRUE(file.failure.isEmpty()) << file.failure.toStdString();
            EXPECT_EQ(file.copied, NewFile::Written);
            EXPECT_EQ(file.forSinks.size(), sinkCount);
            for (size_t k = 0; k < file.forSinks.size(); ++k) {
                QString why;
                added[file.planned->file.fileText + QString::number(k)] =
                    sinks[k]->add(std::move(file.forSinks[k]), &why);
            }
            return true;
        });
        EXPECT_EQ(added.size(), 2 * sinkCount);
        for (size_t k = 0; k < sinkCount; ++k) {
            EXPECT_TRUE(readAll(folders[k]->filePath(QStringLiteral("big.bin"))) == large) << "sink " << k;
            EXPECT_EQ(readAll(folders[k]->filePath(QStringLiteral("a.htm"))), small) << "sink " << k;
        }
    }
}
