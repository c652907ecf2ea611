#pragma once
// A user of the tarvel program for end-to-end tests of batch runs: a settings
// folder of its own (naming the generator, or none), a TMPDIR of its own, no
// display; plus stand-in generators and a look at the processes a run leaves.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <sys/types.h>

namespace tarvel::test {

class TarvelUser {
public:
    explicit TarvelUser(const QString& generator = QString());

    // XDG_CONFIG_HOME of the runs: the settings live in BRELLIN/Tarvel.conf below it.
    QString configDir() const { return m_config.path(); }

    // TMPDIR of the runs: a fresh folder, unless set to another path.
    QString tmpDir() const { return m_tmpDir; }
    void setTmpDir(const QString& path) { m_tmpDir = path; }

    struct Result {
        int exitCode = -1; // when it exited
        int signal = 0;    // when a signal ended it
        QString out;       // standard output and standard error
    };

    // Runs tarvel with args and waits for it. whileRunning, when given, is
    // called once the program has started, with its process id.
    Result run(const QStringList& args, const std::function<void(qint64 pid)>& whileRunning = {}) const;

    // Whatever the runs left in TMPDIR.
    QStringList tmpLeftovers() const;

private:
    QTemporaryDir m_config;
    QTemporaryDir m_tmp;
    QString m_tmpDir;
};

// Writes an executable shell script that stands in for qhelpgenerator; it is
// called as qhelpgenerator is: PROJECT -o OUTPUT.
QString WriteFakeGenerator(const QString& path, const QByteArray& script);

// Lines for a fake generator that reads the project's files in list order first,
// as the real one does: a run may hand the files over while the generator runs.
inline constexpr char kReadProjectFiles[] =
    "sed -n 's:.*<file>\\(.*\\)</file>.*:\\1:p' \"$1\" | while IFS= read -r f; do cat \"$f\" >/dev/null; done\n";

// Every entry of a folder, hidden ones included.
QStringList FolderEntries(const QString& folder);

// Processes of the process group that have not ended (zombies count as ended:
// in a container nobody may reap an orphan).
QList<pid_t> LiveProcessesOfGroup(pid_t group);

// The process has not ended (a zombie has).
bool ProcessIsLive(pid_t pid);

// The process group of a process; 0 when it is gone.
pid_t ProcessGroupOf(pid_t pid);

// Waits until path exists and is not empty, or until the process has ended;
// true when the file came.
bool WaitForFile(const QString& path, pid_t process);

} // namespace tarvel::test
