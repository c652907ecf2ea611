#include "app/BatchCommandLine.h"

#include "util/Paths.h"

namespace tarvel {

void DoBatchCompile(const QStringList& args, const QString& exePath, ConversionSettings& s,
                    const HelpConfigurationLoader& loadHelpConfiguration)
{
    s.LogFileName.clear();
    s.edCHM = ExpandRelativeToFile(exePath, args.value(0));
    if (loadHelpConfiguration)
        loadHelpConfiguration(s);

    for (int i = 1; i < args.size(); ++i) {
        const QString option = LowerAscii(args[i]);
        const QString value = args.value(i + 1);
        if (option == u"-o")
            s.EdQCH = ExpandRelativeToFile(exePath, value);
        if (option == u"-log")
            s.LogFileName = ExpandRelativeToFile(exePath, value);
        if (option == u"-namespace")
            s.edNamespace = value;
        if (option == u"-virtualfolder")
            s.edVirtualFolder = value;
        if (option == u"-customfilter")
            s.edCustomFilterName = value;
        if (option == u"-customfilterattributes")
            s.edCustomFilterAttributes = value;
        if (option == u"-norewrite")
            s.cbCreateInlineCSS = false;
    }
}

} // namespace tarvel
