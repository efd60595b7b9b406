// Event-loop stalls of the macro page while it sends a long macro to a fake
// console on loopback, for bench/macro-send.sh. A 2 ms heartbeat timer runs
// on the GUI thread; the longest gap between its ticks is the longest stall.
// Measured: the idle page (reference), showing the macro in the line table,
// the card list's send of every line, and the table's send of every row.
//   macro-send-bench [lines]
// Prints "name value" lines: *_stall_ms, *_total_ms, *_min_gap_ms, lines.
#include "app/state/decodeoperator.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/lumacroinfowidget.h"
#include "macro/ui/lumacrolistwidget.h"
#include "macro/ui/lumacrowidget.h"
#include "src/lumaretresources.h"
#include "tests/macro/fakeconsole.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        // The stretch since the last tick counts too.
        m_longest = qMax(m_longest, m_clock.nsecsElapsed() - m_last);
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void print(const char *name, double value)
{
    std::printf("%s %.2f\n", name, value);
    std::fflush(stdout);
}

// Runs the loop until done() holds or timeoutMs passed.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Minimum gap between consecutive lines received from index from on.
double minGap(const FakeConsole &console, int from)
{
    const QList<FakeConsole::Line> lines = console.lines();
    qint64 gap = -1;
    for (int i = from + 1; i < lines.size(); ++i) {
        const qint64 g = lines.at(i).atMs - lines.at(i - 1).atMs;
        gap = gap < 0 ? g : qMin(gap, g);
    }
    return double(qMax<qint64>(gap, 0));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumaretInitResources();
    const int count = qMax(2, app.arguments().value(1, QStringLiteral("1000")).toInt());

    FakeConsole console;
    if (!console.listen()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    LuTelnetManager *telnet = LuTelnetManager::instance();
    telnet->init();
    telnet->connectToHost(QStringLiteral("127.0.0.1"), console.port());
    if (!runUntil([&] { return telnet->isConnected() && console.connections() == 1; }, 5000)) {
        std::fprintf(stderr, "no connection to the fake console\n");
        return 1;
    }
    runUntil([] { return false; }, 300); // greeting and negotiation
    telnet->setLoggedIn(true);

    DecodeOperator::instance()->setLoginState(true);
    DecodeOperator::instance()->setUserIdAndToken(QStringLiteral("bench"), QStringLiteral("token"));
    LuMacroWidget page;
    page.resize(1000, 640);
    page.show();
    LuMacroManager *manager = page.manager();
    LuMacro *macro = manager->addMacro(QStringLiteral("长宏"), true, true);
    for (int i = 0; i < count; ++i)
        macro->addLine(QStringLiteral("Go Executor %1 Cue %2").arg(i % 60 + 1).arg(i + 1),
                       QStringLiteral("第%1行").arg(i + 1), 0.0, false);
    manager->checkMacro(macro);
    std::printf("lines %d\n", count);

    Heartbeat beat;
    beat.start();
    runUntil([] { return false; }, 1000);
    print("idle_stall_ms", beat.stop());

    // Showing the macro builds the table and the code text in one go.
    beat.start();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] { manager->setActiveMacro(macro); });
    runUntil([&] { return page.infoWidget()->table()->topLevelItemCount() == count; }, 60000);
    print("show_total_ms", clock.elapsed());
    print("show_stall_ms", beat.stop());

    // The card list's send: every line, 10 ms apart.
    int before = console.lines().size();
    beat.start();
    clock.restart();
    QTimer::singleShot(0, [&] { page.listWidget()->sendChecked(); });
    const bool listDone = runUntil([&] { return console.lines().size() >= before + count; }, count * 100 + 10000);
    print("list_total_ms", clock.elapsed());
    print("list_stall_ms", beat.stop());
    print("list_min_gap_ms", minGap(console, before));
    if (!listDone) {
        std::fprintf(stderr, "list send: %d of %d lines arrived\n", console.lines().size() - before, count);
        return 1;
    }
    runUntil([&] { return !page.listWidget()->isSending(); }, 2000);

    // The table's send of every selected row (all Follow).
    before = console.lines().size();
    page.infoWidget()->table()->selectAll();
    beat.start();
    clock.restart();
    QTimer::singleShot(0, [&] { page.infoWidget()->onTelnetSend(); });
    const bool tableDone = runUntil([&] { return console.lines().size() >= before + count; }, count * 100 + 10000);
    print("table_total_ms", clock.elapsed());
    print("table_stall_ms", beat.stop());
    print("table_min_gap_ms", minGap(console, before));
    if (!tableDone) {
        std::fprintf(stderr, "table send: %d of %d lines arrived\n", console.lines().size() - before, count);
        return 1;
    }
    telnet->disconnectFromHost();
    return 0;
}
