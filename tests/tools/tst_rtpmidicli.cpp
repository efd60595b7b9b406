// Two rtpmidi-cli processes form a session over loopback: the invited one
// prints what the inviting one sends from its standard input.

#include <QProcess>
#include <QUdpSocket>
#include <QtTest>
#include "tests/support/udpports.h"

class TestRtpMidiCli : public QObject
{
    Q_OBJECT
private slots:
    void inviteSendsToListen()
    {
        const int listenPort = freePair();
        QProcess listen;
        listen.start(RTPMIDI_CLI, {"listen", "Listener", QString::number(listenPort)});
        QVERIFY(listen.waitForStarted());
        QTRY_VERIFY(listen.canReadLine());
        QCOMPARE(listen.readLine().trimmed(), QByteArray("listening Listener ") + QByteArray::number(listenPort));

        QProcess invite;
        invite.start(RTPMIDI_CLI, {"invite", "Inviter", QString::number(freePair()), "127.0.0.1",
                                   QString::number(listenPort)});
        QVERIFY(invite.waitForStarted());
        invite.write("903c64\n803c00\nb0 07 10\n");
        invite.closeWriteChannel();
        QVERIFY(invite.waitForFinished(20000));
        QCOMPARE(invite.exitCode(), 0);
        const QByteArray said = invite.readAllStandardOutput();
        QVERIFY2(said.contains("active Listener"), said.constData());

        QByteArray heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard += listen.readAllStandardOutput()).contains("Inviter b00710"), 10000);
        QVERIFY2(heard.contains("Inviter 903c64\nInviter 803c00\nInviter b00710\n"), heard.constData());
        listen.terminate();
        QVERIFY(listen.waitForFinished(5000));

        // A used port fails.
        QProcess second;
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::Any, quint16(listenPort), QAbstractSocket::DontShareAddress));
        second.start(RTPMIDI_CLI, {"listen", "Second", QString::number(listenPort)});
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRtpMidiCli)
#include "tst_rtpmidicli.moc"
