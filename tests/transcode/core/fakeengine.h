#pragma once

// A stand-in for the transcoding engine with the same four entry points, for
// deterministic tests of the workers and the pool. It reads "-i" and the last
// argument as the output, writes a small file there, advances a position over
// a scripted wall time, ends with 255 when cancelled and returns a scripted
// result otherwise.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>

namespace FakeEngine {

struct Script
{
    int wallMs = 200;          // how long a run takes
    int mediaSeconds = 2;      // position reached at the end
    int result = 0;            // returned when not cancelled
    bool hold = false;         // run until released (or cancelled)
    int heldPosition = 0;      // position reported while held
    int cancelDelayMs = 0;     // time a stop takes to end the run
};

struct Run
{
    QList<QByteArray> args;
    QString input;
    QString output;
    qint64 startMs = -1;       // on the shared clock (FakeEngine::now)
    qint64 endMs = -1;
    int result = INT_MIN;      // INT_MIN while running
    bool cancelled = false;
};

void reset();
void setDefaultScript(const Script &script);
void setScript(const QString &inputPath, const Script &script);
void releaseHeld();

qint64 now();                  // ms since reset()
QList<Run> runs();
int runCount();
int activeRuns();
int maxConcurrentRuns();

} // namespace FakeEngine
