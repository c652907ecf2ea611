#pragma once
// A look at the processes a run leaves, through /proc: for tests that signal a
// run and check that its generator went with it.

#include <QList>
#include <QString>

#include <sys/types.h>

namespace tarvel::test {

// Processes of the process group that have not ended (zombies count as ended:
// in a container nobody may reap an orphan).
QList<pid_t> LiveProcessesOfGroup(pid_t group);

// The process has not ended (a zombie has).
bool ProcessIsLive(pid_t pid);

// The process group of a process; 0 when it is gone.
pid_t ProcessGroupOf(pid_t pid);

// Waits until the process has a handler of its own for the signal (it catches
// it), or until it has ended; true when it catches it.
bool WaitForSignalHandler(pid_t process, int signal);

// Waits until path exists and is not empty, or until the process has ended;
// true when the file came.
bool WaitForFile(const QString& path, pid_t process);

} // namespace tarvel::test
