// Two rtpmidi-cli processes form a session over loopback: the invited one
// prints what the inviting one sends from its standard input, long system
// exclusive messages included.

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
        // A 5,000-byte system exclusive message goes as segments over several
        // packets and comes out whole.
        QByteArray sysex(5000, Qt::Uninitialized);
        for (int i = 0; i < sysex.size(); ++i)
            sysex[i] = char(i % 128);
        sysex[0] = char(0xF0);
        sysex[sysex.size() - 1] = char(0xF7);
        invite.write("903c64\n" + sysex.toHex() + "\n803c00\nb0 07 10\n");
        invite.closeWriteChannel();
        QVERIFY(invite.waitForFinished(20000));
        QCOMPARE(invite.exitCode(), 0);
        const QByteArray said = invite.readAllStandardOutput();
        QVERIFY2(said.contains("active Listener"), said.constData());

        QByteArray heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard += listen.readAllStandardOutput()).contains("Inviter b00710"), 10000);
        QVERIFY2(heard.contains("Inviter 903c64\nInviter " + sysex.toHex() + "\nInviter 803c00\nInviter b00710\n"),
                 heard.constData());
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
