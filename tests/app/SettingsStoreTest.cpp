/*
 * Tests the settings store from two sides: the text encoding of the list of collection files, and
 * the settings file as other processes read it. The second test writes a fake generator script, a
 * collection path and a list through WriteStoredSettings, reads the file back as plain text line
 * by line, then starts the batch program on the same settings folder. That run passes
 * "-qhelpgenerator" with no path and must start the stored script, which proves the stored path is
 * read back and used.
 */
#include "app/SettingsStore.h"
#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(SettingsStore, CollectionListEncoding)
{
    // Each entry ends in ';' rather than being split by it, so the trailing ';' yields no third,
    // empty entry.
    EXPECT_EQ(DecodeCollectionFileList(QStringLiteral("a.qch;b.qch;")), QStringList({"a.qch", "b.qch"}));
    // An empty string decodes to no entries at all, not to one empty entry.
    EXPECT_EQ(DecodeCollectionFileList(QString()), QStringList());
    EXPECT_EQ(DecodeCollectionFileList(QStringLiteral("a.qch;./sub/b.qch")), QStringList({"a.qch", "./sub/b.qch"}))
        << "a last entry without ';' still counts";
    EXPECT_EQ(EncodeCollectionFileList({"a.qch", "./sub/b.qch"}), u"a.qch;./sub/b.qch;");
    EXPECT_EQ(EncodeCollectionFileList({}), u"");
    // Encoding does not escape ';': {"x;y.qch"} is written as "x;y.qch;", and decoding splits it
    // at the inner ';'.
    EXPECT_EQ(DecodeCollectionFileList(EncodeCollectionFileList({"x;y.qch"})), QStringList({"x", "y.qch"}))
        << "an entry holding ';' comes back as two";
}

// What the store writes is what another process reads: the file holds the three
// values as a person or another program reads them, and the batch program
// started on the same settings folder runs the stored generator.
TEST(SettingsStore, ASecondProcessReadsWhatWasStored)
{
    QTemporaryDir dir;
    TarvelRunner tarvel;
    // No settings have been written for this runner yet, so reading gives the defaults, and the
    // generator path among them is empty.
    EXPECT_TRUE(ReadStoredSettings(tarvel.settingsFile()).qhelpgenerator.isEmpty()) << "nothing stored reads as empty";

    StoredSettings s;
    // The fake generator prints one line, then writes "qch" into its third argument; the run below
    // puts the output path there, so readFile(qch) at the end sees exactly those three bytes.
    s.qhelpgenerator = WriteFakeGenerator(dir.filePath(QStringLiteral("stored-qhelpgenerator")),
                                          "echo the stored generator ran\nprintf qch > \"$3\"\n");
    s.CollectionFile = QStringLiteral("/home/u/docs/all.qhc");
    s.CollectionFileList = {"a.qch", "sub/b.qch"};
    WriteStoredSettings(s, tarvel.settingsFile());

    const QString text = QString::fromUtf8(readFile(tarvel.settingsFile()));
    const QStringList lines = text.split(u'\n');
    // The lines are compared one by one after splitting at '\n', so the order of the keys and any
    // group lines around them do not matter.
    EXPECT_TRUE(lines.contains(QStringLiteral("qhelpgenerator=") + s.qhelpgenerator)) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("CollectionFile=/home/u/docs/all.qhc"))) << text.toStdString();
    // Quoted: in an INI file ";" would begin a comment.
    EXPECT_TRUE(lines.contains(QStringLiteral("CollectionFileList=\"a.qch;sub/b.qch;\""))) << text.toStdString();

    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}}));
    const QString qch = dir.filePath(QStringLiteral("help.qch"));
    const TarvelRunner::Result r = tarvel.run({chm, "-o", qch, "-namespace", "org.example", "-qhelpgenerator"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    // The log names the generator by its file name only, and each line the generator prints comes
    // back prefixed with "qhelpgenerator: ".
    EXPECT_TRUE(r.log().contains(QStringLiteral("\nStart stored-qhelpgenerator\n"))) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("\nqhelpgenerator: the stored generator ran\n"))) << r.describe();
    EXPECT_EQ(readFile(qch), "qch");
}
