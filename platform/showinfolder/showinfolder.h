#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager.
//
// When a session bus is there, the file manager is asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems with the file's URI). When no bus
// is configured, or the call fails or gets no answer within a few seconds,
// the file's folder is opened with the desktop's default application
// instead. The path always travels as one file URI, never through a command
// line, so spaces, quotes and '#' in names do no harm.
//
// The call returns at once; the bus reply is awaited in the event loop of the
// calling (GUI) thread. An empty path does nothing.
void showInFolder(const QString &path);

// The bus call's reply timeout in milliseconds.
constexpr int kShowInFolderBusTimeoutMs = 5000;
