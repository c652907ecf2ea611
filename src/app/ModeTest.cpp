#include "app/ModeTest.h"

#include "util/Paths.h"

namespace tarvel {

bool IsBatchCommandLine(const QStringList& args)
{
    if (args.size() < 2)
        return false;
    if (LowerAscii(ExtractFileExt(args[0])) != u".chm")
        return false;
    if (LowerAscii(args[1]) != u"-o")
        return false;
    const QString output = args.size() > 2 ? args[2] : QString();
    return LowerAscii(ExtractFileExt(output)) == u".qch";
}

} // namespace tarvel
