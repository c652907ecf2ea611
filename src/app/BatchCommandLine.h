#pragma once
// The batch command line: its arguments as bytes and text, the settings it gives
// a conversion, and the warnings about what it leaves unused.

#include "qthelp/run/ConversionSettings.h"

#include <QByteArrayList>
#include <QStringList>

#include <functional>

namespace tarvel {

using HelpConfigurationLoader = std::function<void(ConversionSettings&)>;

// The arguments without the program path, decoded as Qt decodes file names.
QStringList DecodeArguments(int argc, char** argv);

// An error line for the first argument whose bytes would not come back unchanged
// from Qt's file names (not valid UTF-8), with the bad bytes shown as \xHH;
// empty when every argument is fine. rawArgs are without the program path.
QString InvalidArgumentEncoding(const QByteArrayList& rawArgs);
// The same for the program's own arguments (argv[1] on).
QString InvalidArgumentEncoding(int argc, char** argv);

// An absolute path for a path given on the command line: a relative one starts at
// workingDir. "." components and doubled "/" go; ".." goes with the component
// before it only when that is a folder and not a symbolic link, so the path
// names the file the system would open by the name as given.
QString ResolveCommandLinePath(const QString& workingDir, const QString& name);

// A "Warning: ..." line when the output is a docset whose name does not end in
// ".docset" in lower case ("-o X.DOCSET" writes one): Zeal looks for that
// ending exactly and would not show it. Empty otherwise.
QString OutputNameWarning(const ConversionSettings& settings);

// Arguments without the program path. Sets the source from argument 1 (resolved
// against workingDir), lets loadHelpConfiguration fill the Qt help fields from
// that help file, then applies the options: every position from 2 on is compared
// with every option name, value positions included, and an option in the last
// position gets an empty value. A later "-o" replaces an earlier one.
void DoBatchCompile(const QStringList& args, const QString& workingDir, ConversionSettings& s,
                    const HelpConfigurationLoader& loadHelpConfiguration);

// One "Warning: ..." line for each argument that DoBatchCompile and the console
// choice leave unused or that is given twice, in argument order.
QStringList BatchCommandLineWarnings(const QStringList& args);

} // namespace tarvel
