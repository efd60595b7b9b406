#pragma once

#include <QString>
#include <QStringList>

// Stateless file and text helpers of the media library.
class ICommon
{
public:
    // Writes a cheap fingerprint of the file into code: "size_b1b2b3b4b5b6"
    // from six bytes at a quarter, half and three quarters of the file, or
    // only the size for files of 1 to 4 bytes. An empty file leaves code as
    // it was; a missing or unreadable one, or anything but a regular file,
    // gives the empty text. The result is false in every case.
    static bool getFileFeatureCode(const QString &path, QString &code);

    // The raw MD5 digest of the file, appended to the cleared md5 text as a
    // UTF-8 decoding of its 16 bytes. False when the file cannot be opened
    // or is not a regular file.
    static bool getFileMd5(const QString &path, QString &md5);

    // Absolute paths of every file below dir, depth first in the order the
    // file system lists the entries; hidden entries are left out. A link that
    // leads back into a folder being listed is not followed again.
    static QStringList getFileList(const QString &dir);

    // Turns both kinds of slash into the native separator and folds a doubled
    // separator into one.
    static QString normalizePath(const QString &path);

    // Escapes text for a LIKE pattern inside a quoted SQL literal that names
    // "/" as its escape character: slashes and single quotes doubled, each of
    // [ ] % & _ ( ) preceded by "/".
    static QString escapeLikeText(const QString &text);

    // The same escaping for a pattern that is bound as a value: the
    // wildcards and the escape character are escaped, quotes stay as they are.
    static QString escapeLikePattern(const QString &text);

    // Whether path names a regular file (links followed). Only those are
    // read: opening a named pipe or a device would block or never end.
    static bool isRegularFile(const QString &path);

    static QString getBackupFileName(const QString &path);
    static QStringList splitPathPrefixes(const QString &path);
};
