#include "app/ModeTest.h"

#include <gtest/gtest.h>

using namespace tarvel;

TEST(ModeTest, BatchNeedsChmDashOQch)
{
    struct Case {
        QStringList args;
        bool batch;
    } cases[] = {
        {{"a.chm", "-o", "b.qch"}, true},
        {{"A.CHM", "-O", "B.QCH"}, true},
        {{"dir.x/a.chm", "-o", "out/b.qch", "-stdout", "-norewrite"}, true},
        {{"a.chm", "-o"}, false},
        {{"a.chm", "b.qch"}, false},
        {{"a.chm", "-x", "b.qch"}, false},
        {{"a.htm", "-o", "b.qch"}, false},
        {{"a.chm", "-o", "b.qhc"}, false},
        {{"chm.d/a", "-o", "b.qch"}, false},
        {{"a.chm"}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBatchCommandLine(c.args), c.batch) << c.args.join(' ').toStdString();
}
