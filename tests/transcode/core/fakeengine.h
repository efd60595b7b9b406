#pragma once

// A stand-in for the transcoding engine with the same four entry points, for
// deterministic tests of the workers and the pool. It reads "-i" and the last
// argument as the output, writes a small file there, advances a position over
// a scripted wall time, ends with 255 when cancelled and returns a scripted
// result otherwise. Like the engine, a run starts by resetting its context,
// which forgets a stop asked for before that point.

#include "transcode/core/engineapi.h"

#include <QByteArray>
#include <QList>
#include <QPair>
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
    bool holdAtEntry = false;  // wait for releaseHeld() before the run resets its context
    // Lines the run logs (level as in libavutil/log.h, text with its newline),
    // to the context's log receiver when it has one, else to standard error.
    QList<QPair<int, QByteArray>> log;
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

// The fake's entry-point table.
const TranscodeEngine &engine();
// Forgets all runs and scripts and makes the fake the engine of workers
// created from now on.
void reset();
void setDefaultScript(const Script &script);
void setScript(const QString &inputPath, const Script &script);
void releaseHeld();

qint64 now();                  // ms since reset()
QList<Run> runs();
int runCount();
int activeRuns();
int runsAtEntry();             // runs waiting at their entry (holdAtEntry)
int maxConcurrentRuns();

} // namespace FakeEngine
