#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Program launcher in the shape of the Windows shell call the program was
// written against. The result follows the Win32 convention: a value above 32
// means the program (or document) was started; otherwise it is one of
//   2  file not found
//   3  folder of the file, or the working folder, not found
//   5  access denied: the file exists but cannot be run with this verb
//  11  the file looked runnable but could not be started
//  31  no program associated with the verb for this file
//
// Behaviour on this platform:
// - backslashes in the file and folder are taken as folder separators;
// - a relative file is looked up in `directory` when one is given, else in the
//   current folder; the started program gets `directory` as its working folder
//   (the current folder when empty);
// - an executable file is started detached, straight through exec with the
//   parameters split like a command line; no shell is involved;
// - "runas" starts the program like "open": there is no elevation here;
// - "open" (or no verb) of a file or folder that is not executable hands it to
//   the desktop's default application;
// - the show command is accepted and not used.

struct ShellExecuteRequest
{
    QString operation, file, parameters, directory;
    int showCommand;
};

qintptr shellExecute(const QString &operation, const QString &file, const QString &parameters,
                     const QString &directory, int showCommand);

using ShellExecuteHook = std::function<qintptr(const ShellExecuteRequest &)>;

// Tests: every call goes to the hook instead of being launched, and the hook's
// value is returned. An empty hook restores the real launcher.
void setShellExecuteHook(ShellExecuteHook hook);
