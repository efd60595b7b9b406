#pragma once

#include <QString>
#include <QStringList>

// Shared steps of creating and opening a library: the checks on what the
// user chose, and putting the previous library back when a switch failed.
namespace LibrarySwitch {

// The settings of the current library, kept before a switch.
struct Snapshot
{
    QString dbPath;
    QString dbFolder;
    QString thumbnailFolder;
    QStringList recent;
};

Snapshot take();

// Writes the kept settings back and opens the kept database again, so the
// views and the store agree after a failed switch. Nothing is opened when no
// library was current.
void restore(const Snapshot &snapshot);

// A library database is "<name>.zezuvidiz/<name>.db" below an existing
// parent folder; gives the parent and the name. Anything else is refused:
// registering it would name a different file than the one opened.
bool splitLibraryDbPath(const QString &dbPath, QString &parentFolder, QString &name);

// Why a new library cannot be made from these inputs ("" when it can): the
// name must be non-empty, without separators or ":" and must not begin with
// a dot; the folder must be an existing absolute folder.
QString createInputProblem(const QString &name, const QString &folder);

} // namespace LibrarySwitch
