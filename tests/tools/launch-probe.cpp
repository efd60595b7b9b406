// Helper program for the launcher tests: records how it was started (its
// arguments and working folder) as JSON in the file named by the environment
// variable LAUNCH_PROBE_OUT, written under a temporary name and renamed so a
// reader never sees half a file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int main(int argc, char **argv)
{
    QJsonArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QJsonObject record;
    record.insert(QStringLiteral("arguments"), arguments);
    record.insert(QStringLiteral("cwd"), QDir::currentPath());

    const QString target = qEnvironmentVariable("LAUNCH_PROBE_OUT");
    if (target.isEmpty())
        return 2;
    QFile file(target + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(record).toJson());
    file.close();
    return file.rename(target) ? 0 : 1;
}
