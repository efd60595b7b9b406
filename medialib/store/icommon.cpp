/*
 * Computes a quick fingerprint and an MD5 digest of a file, lists the files below a folder, and
 * rewrites paths and LIKE patterns. Both readers call isRegularFile before opening a file.
 * getFileList gives collectFiles a stack of canonical folder paths that grows and shrinks with the
 * recursion, so a folder already open further up is not entered again.
 */
#include "medialib/store/icommon.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

// Reads two bytes at offset; bytes past the end of a file that shrank in the
// meantime count as 0.
QByteArray readPair(QFile &file, qint64 offset)
{
    QByteArray bytes;
    if (file.seek(offset))
        bytes = file.read(2);
    // Pads the result to exactly two bytes: a failed seek gives two zeros and a one-byte read one
    // zero, so the fingerprint always has six bytes.
    bytes.append(2 - qMin(bytes.size(), 2), '\0');
    return bytes;
}

void collectFiles(const QString &dir, QStringList &out, QStringList &openFolders)
{
    // A folder that is already being listed further up (reached again
    // through a link) would make the walk go round for ever.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    // A path that does not resolve has an empty canonical path and is listed without the guard;
    // nothing is pushed for it, so nothing is popped at the end.
    if (!canonical.isEmpty()) {
        if (openFolders.contains(canonical))
            return;
        openFolders.append(canonical);
    }
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile()) {
            out.append(entry.absoluteFilePath());
        } else if (entry.isDir()) {
            if (entry.absoluteFilePath() == dir)
                continue;
            collectFiles(entry.absoluteFilePath(), out, openFolders);
        }
    }
    // Pops this folder so the stack holds only the folders on the current path; a folder reached
    // by two routes that are not nested is listed each time.
    if (!canonical.isEmpty())
        openFolders.removeLast();
}

} // namespace

bool ICommon::getFileFeatureCode(const QString &path, QString &code)
{
    QFile file(path);
    if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        code = QString();
        return false;
    }
    const qint64 size = file.size();
    if (size == 0)
        return false;
    QString text = QString::number(size);
    // For a 100-byte file quarter is 25, so the pairs at 25, 50 and 75 are read; for a 5-byte file
    // quarter is 1 and the pairs at 1, 2 and 3 overlap.
    const qint64 quarter = size / 4;
    QByteArray bytes = readPair(file, quarter);
    bytes += readPair(file, quarter * 2);
    bytes += readPair(file, quarter * 3);
    if (size > 4) {
        text += QLatin1Char('_');
        // Each byte is written as the absolute value of its signed value, with no separator: 0x05
        // gives 5, 0xFF gives 1 and 0x80 gives 128.
        for (char c : qAsConst(bytes))
            text += QString::number(std::abs(static_cast<int>(static_cast<signed char>(c))));
        file.close();
    }
    code = text;
    return false;
}

bool ICommon::getFileMd5(const QString &path, QString &md5)
{
    QFile file(path);
    if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "file open error.";
        return false;
    }
    // Reads at most 100 MiB at a time, so a large file is hashed without being held whole in
    // memory.
    const qint64 chunk = 104857600;
    const qint64 total = file.size();
    qint64 expected = total;
    qint64 done = 0;
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (done < total) {
        const QByteArray data = file.read(qMin(chunk, expected));
        // A file that shrank while being read gives no more data: stop there.
        if (data.isEmpty())
            break;
        hash.addData(data);
        // expected counts the bytes still to read; the loop ends when it reaches 0 or when done
        // reaches the size taken before the loop.
        expected -= data.size();
        done += data.size();
        if (expected <= 0)
            break;
    }
    file.close();
    md5.clear();
    md5.append(QString::fromUtf8(hash.result()));
    return true;
}

QStringList ICommon::getFileList(const QString &dir)
{
    QStringList files;
    QStringList openFolders;
    collectFiles(dir, files, openFolders);
    return files;
}

QString ICommon::normalizePath(const QString &path)
{
    const QString separator = QString(QDir::separator());
    QString result = path;
    // On a platform whose separator is /, a\b becomes a/b here, and a\\b with two backslashes
    // becomes a//b, which the next step folds to a/b.
    result.replace(QLatin1String("\\"), separator);
    result.replace(QLatin1String("//"), separator);
    result.replace(QLatin1String("/"), separator);
    result.replace(QLatin1String("\\\\"), separator);
    return result;
}

QString ICommon::escapeLikeText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("'"), QLatin1String("''"));
    return escapeLikePattern(result);
}

QString ICommon::escapeLikePattern(const QString &text)
{
    QString result = text;
    // Slashes are doubled first, so the slashes that the later steps add are not doubled again:
    // 50%_a/b becomes 50/%/_a//b.
    result.replace(QLatin1String("/"), QLatin1String("//"));
    result.replace(QLatin1String("["), QLatin1String("/["));
    result.replace(QLatin1String("]"), QLatin1String("/]"));
    result.replace(QLatin1String("%"), QLatin1String("/%"));
    result.replace(QLatin1String("&"), QLatin1String("/&"));
    result.replace(QLatin1String("_"), QLatin1String("/_"));
    result.replace(QLatin1String("("), QLatin1String("/("));
    result.replace(QLatin1String(")"), QLatin1String("/)"));
    return result;
}

bool ICommon::isRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

QString ICommon::getBackupFileName(const QString &path)
{
    return QStringLiteral("%1%2").arg(path, QStringLiteral(".MRMBK"));
}

QStringList ICommon::splitPathPrefixes(const QString &path)
{
    const QString separator = QString(QDir::separator());
    // With / as the separator, a/b/c gives a, a/b and a/b/c. Empty parts are kept, so /a gives an
    // empty text and then /a.
    const QStringList parts = normalizePath(path).split(separator, Qt::KeepEmptyParts);
    QStringList prefixes;
    QString running;
    for (int i = 0; i < parts.size(); ++i) {
        running = (i == 0) ? parts.at(i) : running + separator + parts.at(i);
        prefixes.append(running);
    }
    return prefixes;
}
