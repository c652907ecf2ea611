#pragma once
// Which namespaces and virtual folders qhelpgenerator takes. It reads both as
// parts of a "qthelp://namespace/folder/page" URL and refuses a project whose
// namespace is not a host name or whose folder would not come back unchanged
// from such a URL; the run checks the user's values before it extracts anything.

#include <QString>

namespace tarvel {

// Empty when the generator takes the namespace; otherwise the rule it breaks,
// e.g. "it holds \"..\" (parts between dots may not be empty)".
QString NamespaceProblem(const QString& nameSpace);

// Empty when the generator takes the virtual folder; otherwise the rule it breaks.
QString VirtualFolderProblem(const QString& virtualFolder);

// The run's error line when the generator would refuse the namespace or the
// virtual folder, naming the value and the rule; empty when it takes both.
QString HelpNamesErrorLine(const QString& nameSpace, const QString& virtualFolder);

} // namespace tarvel
