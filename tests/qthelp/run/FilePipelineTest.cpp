// The file pipeline as its sinks see it: every sink gets every file whole
// however many sinks there are (a file too large to hold whole is read from the
// help once and copied into all of them); the reader stays within the bound of
// files and bytes in flight however slowly the run takes them; and a file whose
// memory runs out is left out with its reason while the rest arrives in order.

#include "qthelp/run/FilePipeline.h"

#include "chm/CHMReader.h"
#include "qthelp/names/HelpNames.h"
#include "qthelp/output/FileSink.h"
#include "qthelp/pages/PageStep.h"
#include "support/ChmWriter.h"
#include "support/CraftedChm.h"
#include "support/ProbeSink.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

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

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A help file opened for a pipeline over all its files: the plan, the names,
// the page step, the file the threads share.
class FilePipelineTest : public ::testing::Test {
protected:
    void open(const QByteArray& chm)
    {
        const QString path = m_dir.filePath(QStringLiteral("help.chm"));
        writeFile(path, chm);
        ASSERT_TRUE(m_reader.OpenFile(path)) << m_reader.ErrorMessage().toStdString();
        m_names.setFileList(m_reader.Files());
        m_plan = PlanExtraction(m_reader.Files(), m_names,
                                [this](const QString& file) { return m_reader.StoragePosition(file); });
        m_help = std::make_unique<SharedHelpFile>(m_reader);
        m_pages =
            std::make_unique<PageStep>([this](const QString& file) { return m_help->read(file); }, m_reader.Files(),
                                       QStringLiteral("help.chm"), m_names, m_reader.CodePage(), PageStepOptions());
    }
    FilePipeline pipeline(ProbeSink& sink, const PipelineOptions& options) const
    {
        return FilePipeline(m_plan, *m_help, *m_pages, m_names, {&sink}, options);
    }
    std::vector<QString> plannedPaths() const
    {
        std::vector<QString> paths;
        for (const PlannedFile& file : m_plan.files)
            paths.push_back(file.chmPath);
        return paths;
    }

    QTemporaryDir m_dir;
    TCHMReader m_reader;
    HelpNames m_names;
    ExtractionPlan m_plan;
    std::unique_ptr<SharedHelpFile> m_help;
    std::unique_ptr<PageStep> m_pages;
};

} // namespace

// Files larger than the pipeline holds in memory are copied into the sink on the
// reading thread, so the sink sees the reader's progress file by file; the run
// takes each file only once the reader has stopped for want of room (or read
// everything), and counts then the files read but not yet taken. A reader that
// never waits reads every file while the run holds the first.
TEST_F(FilePipelineTest, TheReaderWaitsWhileTheBoundIsInFlight)
{
    const PipelineOptions defaults;
    struct Case {
        const char* what;
        int files;
        qint64 fileBytes;
        qint64 maxFileInMemory; // each copied file counts this much
        int mostInFlight;
    } cases[] = {
        // 200 files of 100 bytes: the bound of files.
        {"many small files", 200, 100, 64, defaults.maxFilesInFlight},
        // 60 files that count 1 MiB each: the bound of bytes comes first.
        {"files of a MiB", 60, kMiB + 1, kMiB, int(defaults.maxBytesInFlight / kMiB)},
    };
    ASSERT_LT(cases[1].mostInFlight, defaults.maxFilesInFlight) << "the second case must meet the bound of bytes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<ChmWriterFile> files;
        for (int i = 0; i < c.files; ++i) {
            const QString name = QStringLiteral("f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            if (c.fileBytes < kMiB)
                files.append({name, QByteArray(c.fileBytes, 'x')});
            else // ranges of one compressed section of one byte repeated: a small container
                files.append({name, {}, true, i * c.fileBytes, c.fileBytes});
        }
        const qint64 frames = (c.files * c.fileBytes + 32767) / 32768;
        open(c.fileBytes < kMiB ? WriteChm(files) : WriteRepeatedByteChm(files, frames, 64));
        ASSERT_EQ(int(m_plan.files.size()), c.files);

        std::mutex lock;
        std::condition_variable changed;
        int copied = 0;
        bool readerWaits = false;
        ProbeSink sink;
        sink.onCopied = [&](const QString&, qint64 bytes) {
            EXPECT_EQ(bytes, c.fileBytes);
            const std::lock_guard guard(lock);
            ++copied;
            readerWaits = false;
            changed.notify_all();
        };
        PipelineOptions options;
        options.workers = 2;
        options.maxFileProcessedWhole = c.maxFileInMemory;
        options.readerWaits = [&] {
            const std::lock_guard guard(lock);
            readerWaits = true;
            changed.notify_all();
        };
        int taken = 0;
        int most = 0;
        std::vector<QString> order;
        pipeline(sink, options).run([&](PipelineFile&& file) {
            EXPECT_EQ(file.failure, QString());
            order.push_back(file.planned->chmPath);
            ++taken; // this one included, the files taken have left the pipeline
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return readerWaits || copied == c.files; });
            most = std::max(most, copied - taken);
            return true;
        });
        EXPECT_LE(most, c.mostInFlight) << "the reader read beyond the bound";
        // The reader reads ahead as far as the bound lets it (the first file
        // taken may find it stopped one file short, before it saw the room).
        EXPECT_GE(most, c.mostInFlight - 1) << "the reader did not read ahead up to the bound";
        EXPECT_EQ(order, plannedPaths());
        EXPECT_EQ(copied, c.files);
    }
}

// A sink that runs out of memory with one file, read whole or copied: that file
// comes with its reason and nothing for the sinks, the others all come, in order.
TEST_F(FilePipelineTest, AFileWhoseMemoryRunsOutIsLeftOutWithItsReason)
{
    open(WriteChm({{"a.htm", "<html><body><p>a</p></body></html>"},
                   {"b.css", "p { color: red }"},
                   {"c.bin", QByteArray(200, 'c')},
                   {"d.htm", "<html><body><p>d</p></body></html>"},
                   {"e.bin", QByteArray(300, 'e')},
                   {"f.bin", "f"}}));
    PipelineOptions options;
    options.workers = 2;
    options.maxFileProcessedWhole = 100; // c.bin and e.bin are copied on the reading thread
    for (int memoryLeft = 0; memoryLeft < 2; ++memoryLeft) {
        // Once the page and the copied file run out, once the style sheet and the other copied file.
        const QSet<QString> failing = memoryLeft == 0 ? QSet<QString>{QStringLiteral("a.htm"), QStringLiteral("c.bin")}
                                                      : QSet<QString>{QStringLiteral("b.css"), QStringLiteral("e.bin")};
        SCOPED_TRACE(QStringList(failing.cbegin(), failing.cend()).join(u' ').toStdString());
        ProbeSink sink;
        sink.outOfMemory = failing;
        std::map<QString, QString> failures;
        std::vector<QString> order;
        pipeline(sink, options).run([&](PipelineFile&& file) {
            order.push_back(file.planned->chmPath);
            if (!file.failure.isEmpty()) {
                EXPECT_TRUE(file.forSinks.empty());
                failures[file.planned->file.fileText] = file.failure;
            } else {
                QString why;
                EXPECT_EQ(sink.add(std::move(file.forSinks.at(0)), &why), NewFile::Written);
            }
            return true;
        });
        EXPECT_EQ(order, plannedPaths());
        std::map<QString, QString> expected;
        for (const QString& name : failing)
            expected[name] = name.endsWith(QLatin1String(".bin")) ? QStringLiteral("not enough memory to copy it")
                                                                  : QStringLiteral("not enough memory to convert it");
        EXPECT_EQ(failures, expected);
        EXPECT_EQ(sink.added.size() + qsizetype(failing.size()), qsizetype(m_plan.files.size()));
        for (const QString& name : sink.added)
            EXPECT_FALSE(failing.contains(name)) << name.toStdString();
    }
}
