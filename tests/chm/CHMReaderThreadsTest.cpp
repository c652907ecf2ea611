// Reads of one open help file from several threads at once: a real compressed
// help (built with chmcmd, a reset every two frames) whose files span many reset
// intervals, read whole, piece by piece and copied, by threads that each go
// through the files in an order of their own, must give every file's bytes as
// one thread reading alone gets them.

#include "chm/CHMReader.h"
#include "chm/container/ByteSource.h"
#include "chm/container/Container.h"
#include "support/Chmcmd.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

using namespace tarvel;
using tarvel::test::BuildChm;
using tarvel::test::ChmcmdProject;

namespace {

constexpr int kThreads = 6;

// Text that compresses a little (letters only, no repeats to speak of): 80 files of
// 1 byte to 120 KiB, some 3.5 MB in all, over 50 reset intervals of 64 KiB.
ChmcmdProject manyFilesProject()
{
    ChmcmdProject p;
    p.defaultTopic = QStringLiteral("page0.htm");
    QRandomGenerator g(37);
    for (int i = 0; i < 80; ++i) {
        const int size = i % 10 == 0 ? 1 + i : static_cast<int>(g.bounded(120 * 1024));
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = static_cast<char>('a' + g.bounded(26));
        const QString folder = i % 3 == 0 ? QStringLiteral("pages/") : QString();
        p.files.append({folder + QStringLiteral("page%1.htm").arg(i), bytes});
    }
    return p;
}

// The internal path of a project file as the reader names it.
QString internalPath(const QString& projectPath)
{
    QString path = projectPath;
    return path.replace(u'/', u'\\');
}

// Every listed file of the help (the project's pages in the compressed section,
// the compiler's own files among them stored), read by one thread from a reader
// of its own.
std::map<QString, QByteArray> readAlone(const QString& chm)
{
    TCHMReader reader;
    EXPECT_TRUE(reader.OpenFile(chm)) << reader.ErrorMessage().toStdString();
    std::map<QString, QByteArray> bytes;
    for (const auto& file : reader.Files().entries())
        bytes[file.text] = reader.GetFile(file.text);
    return bytes;
}

// Each thread's order: shuffled by its number, every file once.
std::vector<QString> orderOf(int thread, const std::map<QString, QByteArray>& files)
{
    std::vector<QString> order;
    for (const auto& [path, bytes] : files)
        order.push_back(path);
    if (thread == 1)
        std::reverse(order.begin(), order.end());
    else if (thread > 1)
        std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(thread)));
    return order;
}

struct ThreadedCase {
    const char* name;
    int decodeThreads;      // of the container's own; 0: decoded on the reading threads
    qint64 frameCacheBytes; // small: frames go to the temporary file and are decoded again
};

class ReaderThreads : public ::testing::TestWithParam<ThreadedCase> {};

std::string caseName(const ::testing::TestParamInfo<ThreadedCase>& param)
{
    return param.param.name;
}

} // namespace

// The whole face of the reader at once from several threads, on a cold cache,
// checked against one thread alone and against the project's own bytes.
TEST(ReaderThreads, EveryThreadGetsTheBytesOneThreadReadsAlone)
{
    TARVEL_NEED_TOOL("chmcmd");
    const ChmcmdProject project = manyFilesProject();
    const QString chm = BuildChm(project);
    ASSERT_FALSE(chm.isEmpty());
    const std::map<QString, QByteArray> alone = readAlone(chm);
    for (const auto& file : project.files)
        ASSERT_EQ(alone.at(internalPath(file.first)), file.second) << file.first.toStdString();
    ASSERT_GT(alone.size(), project.files.size());

    for (int round = 0; round < 3; ++round) {
        TCHMReader reader;
        ASSERT_TRUE(reader.OpenFile(chm));
        const TCHMReader& shared = reader;
        std::atomic<int> wrong{0};
        std::atomic<int> failed{0};
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (const QString& path : orderOf(t + round, alone)) {
                    const QByteArray& expected = alone.at(path);
                    try {
                        QByteArray got;
                        switch (t % 3) {
                        case 0:
                            got = shared.GetFile(path);
                            break;
                        case 1:
                            shared.ReadFilePieces(path, [&got](const char* data, qint64 size) {
                                got.append(data, size);
                                return true;
                            });
                            break;
                        default: {
                            QBuffer buffer(&got);
                            buffer.open(QIODevice::WriteOnly);
                            if (!shared.CopyFileTo(path, buffer))
                                ++failed;
                            break;
                        }
                        }
                        if (got != expected || shared.FileExists(path) != !expected.isEmpty())
                            ++wrong;
                    } catch (const std::exception&) {
                        ++failed;
                    }
                }
            });
        threads.clear();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
        EXPECT_EQ(failed.load(), 0) << "round " << round;
    }
}

// The container under the reader in each of its ways to decode: worker threads or
// the reading threads, with a cache that holds everything or a few frames.
TEST_P(ReaderThreads, TheContainerGivesEveryThreadTheSameBytes)
{
    TARVEL_NEED_TOOL("chmcmd");
    const ChmcmdProject project = manyFilesProject();
    const QString chm = BuildChm(project);
    ASSERT_FALSE(chm.isEmpty());
    const std::map<QString, QByteArray> alone = readAlone(chm);

    auto source = std::make_unique<chm::FileSource>();
    QString why;
    ASSERT_TRUE(source->open(chm, &why));
    chm::ContainerOptions options;
    options.decodeThreads = GetParam().decodeThreads;
    options.frameCacheBytes = GetParam().frameCacheBytes;
    const std::unique_ptr<chm::Container> container = chm::Container::open(std::move(source), &why, options);
    ASSERT_TRUE(container) << why.toStdString();
    std::map<QString, const chm::DirectoryEntry*> entries;
    for (const chm::DirectoryEntry& e : container->entries())
        for (const auto& [path, bytes] : alone)
            if (QString(u'/' + path).replace(u'\\', u'/').compare(QString::fromUtf8(e.name), Qt::CaseInsensitive) == 0)
                entries[path] = &e;
    ASSERT_EQ(entries.size(), alone.size());

    std::atomic<int> wrong{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (const QString& path : orderOf(t, alone)) {
                QByteArray got;
                QString error;
                if (!container->read(*entries.at(path), got, &error) || got != alone.at(path))
                    ++wrong;
            }
        });
    threads.clear();
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReaderThreads,
                         ::testing::Values(ThreadedCase{"WorkersLargeCache", 2, 32 * 1024 * 1024},
                                           ThreadedCase{"WorkersFewFrames", 2, 96 * 1024},
                                           ThreadedCase{"ReadersLargeCache", 0, 32 * 1024 * 1024},
                                           ThreadedCase{"ReadersFewFrames", 0, 96 * 1024}),
                         caseName);
