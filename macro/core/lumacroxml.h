#pragma once

#include "macro/core/lumacro.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;
class QThread;

// The console macro XML (schema 3.2.2 of the console maker's MA XML).
namespace LuMacroXml {

// Macro files come from disk and from the sharing page; every macro becomes a
// card, so a larger file is refused before parsing.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// A console writes four levels, at most six attributes on an element, short
// tags and no document type. Past these limits the reader's own work grows
// faster than the file (attributes are compared pairwise, an unfinished token
// is scanned again as data arrives), so such files are refused.
constexpr int kMaxDepth = 64;
constexpr int kMaxAttributes = 32;
// One tag, comment, CDATA section, processing instruction, document type
// declaration or entity reference.
constexpr int kMaxMarkupBytes = 64 * 1024;

enum Result { Finished = 0, CannotOpen = 1, NotMacroFile = 2 };

struct ReadResult
{
    int code = Finished;
    bool failed = false;   // an XML error or a refused file: see message
    qint64 line = 0;
    qint64 column = 0;
    QString message;       // "file:line:column: reason" when failed
    QString infoDateTime;  // the Info element's datetime, as written
    int macros = 0;        // records delivered
};

// The base name written as "showfile": the file name up to its first dot.
QString showfileOf(const QString &path);
// Import takes files ending in ".xml", in lower case only.
bool isMacroFileName(const QString &path);
// The delay as written: general format, 6 significant digits.
QString formatDelay(double delay);

// Writes the document; false when the writer reported an error (a character
// XML cannot hold, or the device failing).
bool write(QIODevice *device, const QList<LuMacro *> &macros, const QString &showfile,
           const QDateTime &dateTime);
// Writes through a temporary file renamed into place when complete, so a
// failed export leaves an earlier file untouched.
bool save(const QString &path, const QList<LuMacro *> &macros, const QDateTime &dateTime,
          QString *error);

// Reads macros in document order and hands each to deliver. fileName only
// labels messages. stop is polled before each token. Markup past the limits
// above is refused before the XML reader sees it.
ReadResult read(QIODevice *device, const QString &fileName,
                const std::function<void(const sMacro &)> &deliver,
                const std::atomic<bool> *stop = nullptr);
ReadResult readFile(const QString &path, const std::function<void(const sMacro &)> &deliver,
                    const std::atomic<bool> *stop = nullptr);

} // namespace LuMacroXml

// Reads one macro file in a thread of its own and deletes itself when done.
class LuMacroFileParseThread : public QObject
{
    Q_OBJECT
public:
    explicit LuMacroFileParseThread(const QString &path);
    ~LuMacroFileParseThread() override;

    QString path() const { return m_path; }

signals:
    void requestStartParse();
    void requestStopParse();
    void parseMacro(const sMacro &macro);
    // Emitted before parseComplete when the file was refused or malformed.
    void parseFailed(const QString &path, const QString &message);
    void parseComplete(int index);

public slots:
    void onStartParse();
    void onStopParse();

private:
    QThread *m_thread;
    QString m_path;
    std::atomic<bool> m_stop{false};
};
