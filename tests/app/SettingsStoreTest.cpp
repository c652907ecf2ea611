#include "app/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;

TEST(SettingsStore, CollectionListEncoding)
{
    EXPECT_EQ(DecodeCollectionFileList(QStringLiteral("a.qch;b.qch;")), QStringList({"a.qch", "b.qch"}));
    EXPECT_EQ(DecodeCollectionFileList(QString()), QStringList());
    EXPECT_EQ(DecodeCollectionFileList(QStringLiteral("a.qch;./sub/b.qch")), QStringList({"a.qch", "./sub/b.qch"}))
        << "a last entry without ';' still counts";
    EXPECT_EQ(EncodeCollectionFileList({"a.qch", "./sub/b.qch"}), u"a.qch;./sub/b.qch;");
    EXPECT_EQ(EncodeCollectionFileList({}), u"");
    EXPECT_EQ(DecodeCollectionFileList(EncodeCollectionFileList({"x;y.qch"})), QStringList({"x", "y.qch"}))
        << "an entry holding ';' comes back as two";
}

TEST(SettingsStore, ValuesSurviveAWriteAndRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tarvel.conf"));
    EXPECT_TRUE(ReadStoredSettings(file).qhelpgenerator.isEmpty()) << "nothing stored reads as empty";

    StoredSettings s;
    s.qhelpgenerator = QStringLiteral("/opt/Qt/6.5/bin/qhelpgenerator");
    s.CollectionFile = QStringLiteral("/home/u/docs/all.qhc");
    s.CollectionFileList = {"a.qch", "b.qch"};
    WriteStoredSettings(s, file);

    const StoredSettings r = ReadStoredSettings(file);
    EXPECT_EQ(r.qhelpgenerator, s.qhelpgenerator);
    EXPECT_EQ(r.CollectionFile, s.CollectionFile);
    EXPECT_EQ(r.CollectionFileList, s.CollectionFileList);
}
