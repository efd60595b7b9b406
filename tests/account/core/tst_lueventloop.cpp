/*
 * Tests LuEventLoop as a wait for one request's result with a time-out. Each test may start the
 * time-out, runs exec(), then checks resultCode() and that the timer is no longer active. A result
 * is delivered by a single-shot timer that calls OnErrorcode from inside the running loop. The
 * time exec() took tells an early quit apart from waiting out the whole time-out.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include "account/core/lueventloop.h"

class TestLuEventLoop : public QObject
{
    Q_OBJECT
private slots:
    void startsWithMinusOne();
    void resultOfDeliveredCode_data();
    void resultOfDeliveredCode();
    void timeoutGivesMinusOneAndStopsTimer();
};

void TestLuEventLoop::startsWithMinusOne()
{
    // A fresh loop reports -1 before anything arrives, the same value a time-out leaves behind.
    LuEventLoop loop;
    QCOMPARE(loop.resultCode(), -1);
    QVERIFY(!loop.isTimerActive());
}

void TestLuEventLoop::resultOfDeliveredCode_data()
{
    QTest::addColumn<int>("oper");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("quitsEarly");

    // In these rows only operator 1 ends the wait and stores its code, including the negative code
    // -2. Operators 2, 10 and 0 leave the result at -1, and the loop runs until the time-out.
    QTest::newRow("login success") << 1 << 10 << 10 << true;
    QTest::newRow("login failure") << 1 << 9 << 9 << true;
    QTest::newRow("login unreadable") << 1 << -2 << -2 << true;
    QTest::newRow("register ignored") << 2 << 10 << -1 << false;
    // The token request's tag has the same number as the success code.
    QTest::newRow("token tag ignored") << 10 << 10 << -1 << false;
    QTest::newRow("unset tag ignored") << 0 << 10 << -1 << false;
}

void TestLuEventLoop::resultOfDeliveredCode()
{
    QFETCH(int, oper);
    QFETCH(int, code);
    QFETCH(int, expected);
    QFETCH(bool, quitsEarly);

    // 600 ms leaves a wide margin on both sides. An early quit must happen before 300 ms, and a
    // full wait must last at least 540 ms.
    const int timeoutMs = 600;
    LuEventLoop loop;
    // The context object is the loop itself, so the callback runs on this thread during exec(), 30
    // ms after it starts.
    QTimer::singleShot(30, &loop, [&loop, oper, code]() {
        loop.OnErrorcode(static_cast<RequestOperator>(oper), code, QVariant(QStringLiteral("x")));
    });
    // The timer must be started before exec(). Otherwise an ignored result would leave exec() with
    // nothing to end it.
    loop.startTimeout(timeoutMs);
    QVERIFY(loop.isTimerActive());
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(loop.resultCode(), expected);
    // The timer is inactive after either way out: quit by a result, or quit by the time-out.
    QVERIFY(!loop.isTimerActive());
    if (quitsEarly) {
        QVERIFY2(elapsed < timeoutMs / 2, qPrintable(QString::number(elapsed)));
    } else {
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(elapsed >= timeoutMs * 9 / 10, qPrintable(QString::number(elapsed)));
    }
}

void TestLuEventLoop::timeoutGivesMinusOneAndStopsTimer()
{
    LuEventLoop loop;
    loop.startTimeout(100);
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    // 85 of 100 ms allows for early firing of the timer.
    QVERIFY(clock.elapsed() >= 85);
    QCOMPARE(loop.resultCode(), -1);
    QVERIFY(!loop.isTimerActive());

    // A result after the time-out is still stored (the wait is over anyway).
    loop.OnErrorcode(RequestOperator::Login, 10, QVariant());
    QCOMPARE(loop.resultCode(), 10);
}

// No widgets are involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLuEventLoop)
#include "tst_lueventloop.moc"
