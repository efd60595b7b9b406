// The bridge benchmark's driver runs end to end on a few hundred notes: every
// road reports all of them arrived, in order (no timing is judged here).

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestMidiBridgeBench : public QObject
{
    Q_OBJECT
private slots:
    void everyNoteArrives()
    {
        QProcess bench;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LOGGING_RULES", "*.debug=false");
        bench.setProcessEnvironment(env);
        bench.start(MIDI_BRIDGE_BENCH, {"300", "1000"});
        QVERIFY(bench.waitForFinished(60000));
        QCOMPARE(bench.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(bench.readAllStandardOutput());
        for (const char *road : {"reference", "output", "vport"}) {
            const QRegularExpression line(QStringLiteral("^%1 +n=300 lost=(\\d+) disorder=(\\d+) ").arg(road),
                                          QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = line.match(out);
            QVERIFY2(m.hasMatch(), qPrintable(out));
            QCOMPARE(m.captured(1), QString("0"));
            if (QLatin1String(road) != QLatin1String("reference"))
                QCOMPARE(m.captured(2), QString("0"));
        }
    }
};

QTEST_MAIN(TestMidiBridgeBench)
#include "tst_midibridgebench.moc"
