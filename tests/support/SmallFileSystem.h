#pragma once
// A full disk for tests: a small RAM file system, mounted in a child process that
// has a user and a mount namespace of its own (no privileges needed, nothing
// outside the child sees it).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvel::test {

struct SmallFileSystemRun {
    int exitCode = -1;
    QByteArray output; // what work returned, or the program's standard output and error
};

// Whether this machine lets a process make the namespaces (a test that needs them
// says so with TARVEL_NEED).
bool SmallFileSystemsAvailable();

// In a child process: mounts a RAM file system of sizeKiB on folder (which must
// exist), fills it to the last byte when full is set, and runs work; its result
// comes back. Empty when the child could not be made or mount.
std::optional<SmallFileSystemRun> InSmallFileSystem(const QString& folder, int sizeKiB, bool full,
                                                    const std::function<QByteArray()>& work);

// The same, running program with args (and the environment of this process) in
// place of work.
std::optional<SmallFileSystemRun> RunInSmallFileSystem(const QString& folder, int sizeKiB, bool full,
                                                       const QString& program, const QStringList& args);

} // namespace tarvel::test
