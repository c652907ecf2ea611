// Measures the steps of a conversion before its first file is written, one by
// one and on one thread: opening the help, the file names, the contents tree, the
// index sitemaps (read, then parsed), the project's contents and index, and the
// project file. For a help with a large index these steps decide when the
// generator can start.
//
//   prelude HELP.chm [--repeat N]
//
// Prints the median milliseconds of each step.

#include "BenchSupport.h"
#include "chm/CHMReader.h"
#include "chm/SitemapParser.h"
#include "qthelp/project/ContentsLoader.h"
#include "qthelp/names/QtHelpNameRules.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QtHelpProjectWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace tarvel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repeat = bench::TakeRepeat(args, 5);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: prelude HELP.chm [--repeat N]\n");
        return 2;
    }
    QTemporaryDir out;

    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;
    for (int run = 0; run < repeat; ++run) {
        QElapsedTimer clock;
        clock.start();
        const auto step = [&](const char* name) {
            if (run == 0)
                order.emplace_back(name);
            times[name].push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
        };
        TCHMReader chm;
        if (!chm.OpenFile(args[0])) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(args[0]));
            return 1;
        }
        step("open");
        HelpNames names(true);
        names.setFileList(chm.Files());
        step("file names");
        TZvVTree tree;
        LoadTOCTree(tree, chm);
        step("contents tree");
        const std::vector<QByteArray> sitemaps = chm.GetIndexSitemaps(chm.BaseHHK());
        step("index sitemaps read");
        TIndexList index;
        for (const QByteArray& sitemap : sitemaps)
            ParseIndex(sitemap, index, chm.Codec());
        step("index parsed");
        QtHelpProjectHead head;
        head.nameSpace = QStringLiteral("org.tarvel.bench");
        head.virtualFolder = QStringLiteral("doc");
        HelpProject project(head, names);
        project.addContents(tree, chm.Title(), chm.DefaultTopic(), QString());
        step("project contents");
        project.addIndexKeywords(index, chm.Codec());
        step("project index");
        for (const auto& entry : chm.Files().entries())
            project.addFile(names.fileRule(entry.text).fileText);
        step("project files");
        if (!SaveQtHelpProject(project, out.filePath(QStringLiteral("bench.qhp")))) {
            std::fprintf(stderr, "cannot save the project\n");
            return 1;
        }
        step("project saved");
    }
    std::printf("%s: median of %d, milliseconds\n", qPrintable(args[0]), repeat);
    double total = 0;
    for (const std::string& name : order) {
        const double median = bench::Median(times[name]);
        total += median;
        std::printf("  %-22s %8.1f\n", name.c_str(), median);
    }
    std::printf("  %-22s %8.1f\n", "sum", total);
    return 0;
}
