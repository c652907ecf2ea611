// Tarvel: converts compiled HTML Help files into Qt help files.

#include "app/BatchMode.h"
#include "app/CollectionCommandLine.h"
#include "app/ModeTest.h"
#include "ui/Interactive.h"

#include <QStringList>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (tarvel::IsCollectionCommandLine(args))
        return tarvel::RunCollectionBatch(argc, argv);
    if (tarvel::IsBatchCommandLine(args))
        return tarvel::RunBatch(argc, argv);
    return tarvel::RunInteractive(argc, argv);
}
