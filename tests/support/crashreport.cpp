#include "tests/support/crashreport.h"

#include <QFile>

#include <cerrno>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace CrashReport {

ChildEnd runChild(const QString &program, const QString &base, const char *action)
{
    // posix_spawn rather than QProcess: the child's death by signal is the
    // result under test, and nothing between the two may handle it.
    const QByteArray file = QFile::encodeName(program);
    const QByteArray baseArg = base.toUtf8();
    char *argv[] = {const_cast<char *>(file.constData()), const_cast<char *>(baseArg.constData()),
                    const_cast<char *>(action), nullptr};
    ChildEnd end;
    pid_t pid = 0;
    if (posix_spawn(&pid, file.constData(), nullptr, nullptr, argv, environ) != 0)
        return end;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

QByteArray read(const QString &base)
{
    QFile file(base + QStringLiteral(".dmp"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace CrashReport
