// chminfo: shows what a compiled help file holds, for users debugging a help file.

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "usage: chminfo FILE --files\n";
    return 1;
}
