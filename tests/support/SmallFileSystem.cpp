#include "support/SmallFileSystem.h"

#include <QFile>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvel::test {

namespace {

bool writeText(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Everything the child needs, made before the fork: after it, the child of a
// process with threads may only make system calls.
struct Plan {
    QByteArray folder;
    QByteArray filler;
    QByteArray uidMap;
    QByteArray gidMap;
    QByteArray options;
    QByteArray block;
    bool full = false;
};

Plan plan(const QString& folder, int sizeKiB, bool full)
{
    Plan p;
    p.folder = QFile::encodeName(folder);
    p.filler = p.folder + "/filler";
    p.uidMap = "0 " + QByteArray::number(::getuid()) + " 1";
    p.gidMap = "0 " + QByteArray::number(::getgid()) + " 1";
    p.options = "size=" + QByteArray::number(sizeKiB) + "k";
    p.block = QByteArray(4096, 'f');
    p.full = full;
    return p;
}

// In the child: its own namespaces, where it is root, and the file system. Root
// itself needs only a mount namespace (where user namespaces are not allowed).
bool enter(const Plan& p)
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", p.uidMap) || !writeText("/proc/self/gid_map", p.gidMap))
            return false;
    } else if (::getuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Mounts made here stay here.
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    if (::mount("tarvel-test", p.folder.constData(), "tmpfs", 0, p.options.constData()) != 0)
        return false;
    if (p.full) {
        const int fd = ::open(p.filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        while (::write(fd, p.block.constData(), size_t(p.block.size())) > 0) {
        }
        // The last bytes of a block that did not fit.
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
    }
    return true;
}

// Forks; the child enters its file system and runs body, which writes to the pipe
// it is given, and ends with body's status. 125: no namespaces.
std::optional<SmallFileSystemRun> inChild(const QString& folder, int sizeKiB, bool full,
                                          const std::function<int(int out)>& body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const Plan p = plan(folder, sizeKiB, full);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (!enter(p))
            ::_exit(125);
        ::_exit(body(fds[1]));
    }
    ::close(fds[1]);
    SmallFileSystemRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 125)
        return std::nullopt;
    run.exitCode = WEXITSTATUS(status);
    return run;
}

} // namespace

bool SmallFileSystemsAvailable()
{
    const auto run = InSmallFileSystem(QStringLiteral("/tmp"), 64, false, [] { return QByteArray("ok"); });
    return run && run->output == "ok";
}

std::optional<SmallFileSystemRun> InSmallFileSystem(const QString& folder, int sizeKiB, bool full,
                                                    const std::function<QByteArray()>& work)
{
    return inChild(folder, sizeKiB, full, [&work](int out) {
        const QByteArray result = work();
        return ::write(out, result.constData(), size_t(result.size())) == result.size() ? 0 : 1;
    });
}

std::optional<SmallFileSystemRun> RunInSmallFileSystem(const QString& folder, int sizeKiB, bool full,
                                                       const QString& program, const QStringList& args)
{
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString& a : args)
        argv << a.toUtf8();
    std::vector<char*> pointers;
    for (QByteArray& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return inChild(folder, sizeKiB, full, [&pointers](int out) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(pointers[0], pointers.data());
        return 127;
    });
}

} // namespace tarvel::test
