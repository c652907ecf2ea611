#include "app/Console.h"

#include "app/BatchOptions.h"
#include "util/FileSystem.h"
#include "util/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel {

namespace {

bool writeProbe(int fd)
{
    // Writes go straight to the descriptor, so a successful write is flushed.
    return WriteAll(fd, " ", 1);
}

// A disk file, a character device or a pipe (a socket counts as one).
bool isConsoleLikeType(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool isWritable(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    const int mode = flags & O_ACCMODE;
    return mode == O_WRONLY || mode == O_RDWR;
}

} // namespace

ConsoleOutput AttachConsole(const QStringList& args)
{
    const QString arg4 = args.value(3);
    bool ready = false;
    if (LowerAscii(arg4) == BatchOptionOf(BatchOptionId::Stdout).name && isConsoleLikeType(STDOUT_FILENO))
        ready = writeProbe(STDOUT_FILENO);
    // "-fc" counts only in lower case.
    if (!ready && arg4 != BatchOptionOf(BatchOptionId::Fc).name)
        ready = isWritable(STDOUT_FILENO);
    if (ready && !writeProbe(STDOUT_FILENO))
        ready = false;
    if (ready)
        return ConsoleOutput{STDOUT_FILENO, false};

    // The counterpart of a new console window: the controlling terminal.
    const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (tty >= 0)
        return ConsoleOutput{tty, true};
    return ConsoleOutput{STDOUT_FILENO, false};
}

ConsoleOutput PlainConsole()
{
    if (isWritable(STDOUT_FILENO))
        return ConsoleOutput{STDOUT_FILENO, false};
    const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (tty >= 0)
        return ConsoleOutput{tty, true};
    return ConsoleOutput{STDOUT_FILENO, false};
}

} // namespace tarvel
