// qch_compare [--files-by-name] A.qch B.qch: prints how two Qt help files differ,
// table by table; exits 0 when they are the same, 1 when not, 2 when one cannot
// be read.

#include "support/QchTables.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    tarvel::test::QchTablesOptions options;
    if (!args.isEmpty() && args.first() == u"--files-by-name") {
        options.filesByName = true;
        args.removeFirst();
    }
    if (args.size() != 2) {
        std::fputs("usage: qch_compare [--files-by-name] A.qch B.qch\n", stderr);
        return 2;
    }
    QString error;
    const auto a = tarvel::test::ReadQchTables(args[0], &error, options);
    if (a.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[0]), qPrintable(error));
        return 2;
    }
    const auto b = tarvel::test::ReadQchTables(args[1], &error, options);
    if (b.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 2;
    }
    const QStringList differences = tarvel::test::CompareQchTables(a, b, 40);
    for (const QString& line : differences)
        std::printf("%s\n", qPrintable(line));
    return differences.isEmpty() ? 0 : 1;
}
