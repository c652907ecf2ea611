/*
 * Prefixes script with a /bin/sh shebang line, so script needs none, and leaves only owner read,
 * write and execute set.
 */
#include "support/FakeGenerator.h"

#include "support/TestSupport.h"

#include <QFile>

namespace tarvel::test {

QString WriteFakeGenerator(const QString& path, const QByteArray& script)
{
    writeFile(path, "#!/bin/sh\n" + script);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace tarvel::test
