#pragma once

// A media library for the browser tests: a fresh library in a temporary
// folder, opened through the store, and small pictures made with Qt.

#include "medialib/store/iexplorer.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ResourceView;

namespace BrowserFixture {

// The settings names of the program; call before the first store use.
void setApplicationNames();

// Makes the library "Lib" in folder and opens it; false with a message.
bool createLibrary(const QString &folder, QString &error);

// A PNG of the given size; extraBytes of noise make file sizes differ.
bool writePng(const QString &path, int width, int height, const QColor &colour,
              int noiseRows = 0);

// Writes rows resources of files that do not exist straight into the open
// library, in one transaction (quick enough for libraries of 10^5).
bool prefill(int rows);

// Stores the files and gives their resources in path order.
IResourcePtrList add(const QStringList &paths);

IFolderPtr allFolder();
IFolderPtr dustbinFolder();
IFolderPtr unclassifiedFolder();

// Selects one folder as the tree would.
void selectFolder(const IFolderPtr &folder);

// The names shown by the grid, in display order.
QStringList gridNames(const ResourceView *view);

// Selects the tiles of these paths in the grid (nothing else).
void selectPaths(ResourceView *view, const QStringList &paths);

} // namespace BrowserFixture
