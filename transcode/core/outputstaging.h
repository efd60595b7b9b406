#pragma once

// Jobs write their output under a hidden temporary name in the output's own
// folder and move it onto the final name only when it is complete, so a
// stopped, failed or killed job never leaves a partial file under the final
// name and never damages an earlier complete output.
#include <QString>

namespace OutputStaging {

// Name of the temporary file for `finalPath` with the given random tag:
// ".<base>.part-<tag>.<suffix>" beside it. The suffix is kept so that the
// engine chooses the same muxer as for the final name; the leading dot keeps
// it out of folder listings (folder walks, the output-exists check).
QString stagingPath(const QString &finalPath, const QString &tag);
// True when `fileName` (no folder) is a temporary name of `finalPath`.
bool isStagingNameOf(const QString &fileName, const QString &finalPath);
// Creates a new, empty temporary file for `finalPath`; empty on failure.
QString reserve(const QString &finalPath);
// Flushes the temporary file to disk and renames it onto the final name
// (replacing an earlier output in one step). The temporary file is removed
// when this fails.
bool commit(const QString &staged, const QString &finalPath);
void discard(const QString &staged);
// Removes temporary files of `finalPath` that a killed process left behind.
void removeStale(const QString &finalPath);

} // namespace OutputStaging
