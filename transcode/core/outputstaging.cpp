#include "transcode/core/outputstaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const int kTagLength = 6;
// Longest file name most file systems take, in bytes.
const int kNameMax = 255;

QString randomTag()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < kTagLength; ++i)
        tag += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    return tag;
}

// The base name as used in temporary names, shortened so that the temporary
// name still fits when the final name is close to the limit.
QString stagingBase(const QFileInfo &final)
{
    QString base = final.completeBaseName();
    const int extra = QStringLiteral("..part-.").size() + kTagLength + final.suffix().toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() + extra > kNameMax)
        base.chop(1);
    return base;
}

#ifdef Q_OS_UNIX
bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
#endif

} // namespace

namespace OutputStaging {

QString stagingPath(const QString &finalPath, const QString &tag)
{
    const QFileInfo final(finalPath);
    QString name = QLatin1Char('.') + stagingBase(final) + QStringLiteral(".part-") + tag;
    if (!final.suffix().isEmpty())
        name += QLatin1Char('.') + final.suffix();
    return final.path() + QLatin1Char('/') + name;
}

bool isStagingNameOf(const QString &fileName, const QString &finalPath)
{
    const QFileInfo final(finalPath);
    const QString head = QLatin1Char('.') + stagingBase(final) + QStringLiteral(".part-");
    const QString tail = final.suffix().isEmpty() ? QString() : QLatin1Char('.') + final.suffix();
    if (fileName.size() != head.size() + kTagLength + tail.size() || !fileName.startsWith(head)
        || !fileName.endsWith(tail))
        return false;
    for (const QChar c : fileName.midRef(head.size(), kTagLength)) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

QString reserve(const QString &finalPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = stagingPath(finalPath, randomTag());
        QFile file(path);
        // New only: never take over a file that exists, whoever made it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (file.exists())
            continue;
        break;
    }
    return QString();
}

bool commit(const QString &staged, const QString &finalPath)
{
#ifdef Q_OS_UNIX
    // The data must be on disk before the name points at it, or a power cut
    // could leave an empty file where the earlier output was.
    bool ok = syncPath(staged, O_RDONLY);
    ok = ok && ::rename(QFile::encodeName(staged).constData(),
                        QFile::encodeName(finalPath).constData()) == 0;
    if (ok)
        syncPath(QFileInfo(finalPath).path(), O_RDONLY | O_DIRECTORY);
#else
    QFile::remove(finalPath);
    const bool ok = QFile::rename(staged, finalPath);
#endif
    if (!ok)
        QFile::remove(staged);
    return ok;
}

void discard(const QString &staged)
{
    if (!staged.isEmpty())
        QFile::remove(staged);
}

void removeStale(const QString &finalPath)
{
    const QFileInfo final(finalPath);
    QDir dir(final.path());
    // The base name may hold wildcard characters: list by the fixed parts and
    // compare names exactly.
    const QStringList names = dir.entryList(QStringList{QStringLiteral(".*.part-*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (isStagingNameOf(name, finalPath))
            dir.remove(name);
    }
}

} // namespace OutputStaging
