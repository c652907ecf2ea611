// Tarvel: converts compiled HTML Help files into Qt help files.

#include "app/BatchCommandLine.h"
#include "app/BatchMode.h"
#include "app/CollectionCommandLine.h"
#include "app/Console.h"
#include "app/ModeTest.h"
#include "app/Usage.h"
#include "ui/Interactive.h"

#include <unistd.h>

namespace {

// 0 when the whole text was written, 1 otherwise (a closed or full output).
int answer(int fd, const QString& text, int status)
{
    const QByteArray bytes = text.toUtf8();
    return tarvel::WriteAll(fd, bytes.constData(), bytes.size()) ? status : 1;
}

} // namespace

int main(int argc, char** argv)
{
    using tarvel::StartMode;
    const QStringList args = tarvel::DecodeArguments(argc, argv);
    // "--collection OUT.qhc FILE.qch...": a help collection, built without a window.
    if (tarvel::IsCollectionCommandLine(args))
        return tarvel::RunCollectionBatch(argc, argv);
    switch (tarvel::ChooseStartMode(args, tarvel::HasDisplay())) {
    case StartMode::Help:
        return answer(STDOUT_FILENO, tarvel::UsageText(), 0);
    case StartMode::Version:
        return answer(STDOUT_FILENO, tarvel::VersionText(), 0);
    case StartMode::Usage: {
        QString problem = tarvel::BatchCommandLineProblem(args);
        if (problem.isEmpty())
            problem = tarvel::BatchOptionProblem(args);
        answer(STDERR_FILENO, QStringLiteral("tarvel: %1\n\n").arg(problem) + tarvel::UsageText(), 2);
        return 2;
    }
    case StartMode::Batch:
        return tarvel::RunBatch(argc, argv);
    case StartMode::Window:
        break;
    }
    return tarvel::RunInteractive(argc, argv);
}
