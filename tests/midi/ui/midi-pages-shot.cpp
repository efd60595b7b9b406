// Shows the two MIDI pages with sample content under the application's style
// sheets and saves a picture of each, for looking at the texts and layout under
// a real display (xvfb-run). Sessions and the connected peer are on loopback.
// Usage: midi-pages-shot zh|en <folder> [signedout]
#include "app/state/decodeoperator.h"
#include "midi/core/lumidisession.h"
#include "midi/core/lumidivirtual.h"
#include "midi/core/lurtpmidimanager.h"
#include "midi/core/midiservice.h"
#include "midi/ui/luloopmidi.h"
#include "midi/ui/lurtpmidipanel.h"
#include "platform/virtualmidi/virtualmidi.h"
#include "platform/winmm/midiregistry.h"
#include "src/lumaretresources.h"
#include "ui_luloopmidi.h"
#include "ui_lurtpmidipanel.h"
#include "tests/support/textfit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTranslator>
#include <QUdpSocket>

namespace {
int freePair(int avoid)
{
    // The port and the one after it must both be free on loopback, because each session binds a
    // pair of consecutive ports.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        // Binding port 0 lets the system choose a free port to try.
        if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress))
            continue;
        const int port = probe.localPort();
        // Ports 65533 and up are skipped, and so is any port less than 2 away from avoid, so that
        // the pair cannot overlap the previous session's pair: with avoid 50000, the ports 49999
        // to 50001 are refused.
        if (port >= 65533 || qAbs(port - avoid) < 2)
            continue;
        QUdpSocket next;
        // Both probe sockets close on return, so the pair is only known to have been free at this
        // moment.
        if (next.bind(QHostAddress(QHostAddress::LocalHost), quint16(port + 1), QAbstractSocket::DontShareAddress))
            return port;
    }
    // After 50 failed tries -1 is returned, and the caller puts that into the port box as it is.
    return -1;
}
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    // Events are handled in slices of at most 10 ms until the time is up, so sockets and timers
    // keep working while the pages fill.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
    // Both system backends are switched off so that the device table and the virtual ports stay
    // inside this process.
    MidiRegistry::setSystemBackendEnabled(false);
    VirtualMidiControl::setSystemBackendEnabled(false);
    lumaretInitResources();
    const QStringList args = app.arguments();
    // Any first argument other than "en" gives the Chinese texts.
    const bool english = args.value(1) == QLatin1String("en");
    const QDir folder(args.value(2, QStringLiteral(".")));
    const bool signedOut = args.value(3) == QLatin1String("signedout");
    QTranslator translator;
    // If the English catalogue fails to load, the pages keep their built-in texts.
    if (english && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        QCoreApplication::installTranslator(&translator);
    QString sheet;
    const QDir sheets(QStringLiteral(":/src/qss"));
    // Every style sheet in the resource folder is joined in the order the folder lists them, and
    // the result is applied to the whole application.
    for (const QString &name : sheets.entryList({QStringLiteral("*.qss")})) {
        QFile file(sheets.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            sheet += QString::fromUtf8(file.readAll());
    }
    app.setStyleSheet(sheet);

    MidiRegistry *reg = MidiRegistry::instance();
    // These device names are chosen later by text in the routing combo boxes, so the two places
    // must match.
    reg->addInput(QStringLiteral("USB MIDI 键盘"), {true, nullptr});
    reg->addOutput(QStringLiteral("Lumaret Out"), {true, nullptr});
    MIDIService::create(nullptr);
    // Unless "signedout" is given, the sign-in state is set so that the pages show their content
    // and not the sign-in prompt.
    if (!signedOut) {
        DecodeOperator::instance()->setLoginState(true);
        DecodeOperator::instance()->setUserIdAndToken(QStringLiteral("demo"), QStringLiteral("token"));
    }

    LuRtpMidiPanel rtp;
    LuLoopMidi loop;
    // Loopback ports first, so that they get the plain default names.
    for (const QString &name : {QString(), QString(), QStringLiteral("灯光 端口")}) {
        loop.form()->lineEditName->setText(name);
        loop.form()->toolButtonAdd->click();
    }
    auto client = VirtualMidiClient::attach(QStringLiteral("loopMidi Port"));
    // Forty note-on messages through the first port give its counters something to show.
    for (int i = 0; i < 40 && client; ++i)
        client->sendIntoPort(QByteArray::fromHex("903c64"));
    loop.form()->treeWidget->setCurrentItem(loop.form()->treeWidget->topLevelItem(2));
    // Counting is switched off on the third port, so the picture shows a port in that state, and
    // the first row is then selected.
    loop.form()->toolButtonClose->click();
    loop.form()->treeWidget->setCurrentItem(loop.form()->treeWidget->topLevelItem(0));

    LuRtpMIdiManager *manager = LuRtpMIdiManager::instance();
    // A short enable wait keeps the set-up quick.
    manager->setEnableWaitMs(50);
    // Two sessions made and enabled through the page, B in the address book of A.
    Ui::LuRtpMidiPanel *f = rtp.form();
    const QString names[] = {QStringLiteral("舞台 A"), QStringLiteral("控制台 B")};
    int port = -1;
    for (const QString &name : names) {
        f->toolButtonSessionAdd->click();
        // Each session's pair is chosen away from the previous one, so after the loop port holds
        // the second session's port.
        port = freePair(port);
        f->spinBoxSessionPort->setValue(port);
        f->lineEditBonjourName->setText(name);
        // Setting the text does not emit editingFinished, so it is emitted by hand for the name to
        // take effect.
        emit f->lineEditBonjourName->editingFinished();
        f->checkBoxSessionEnable->click();
    }
    // The peer on the private address is sample content only and is not connected.
    manager->addPeer(QStringLiteral("dest"), QStringLiteral("192.168.1.100"), 5004);
    LuMidiPeer *toB = manager->addPeer(QStringLiteral("控制台 B"), QStringLiteral("127.0.0.1"), port);
    f->treeWidgetSession->setCurrentItem(f->treeWidgetSession->topLevelItem(0));
    f->comboBoxLiveMidi->setCurrentText(QStringLiteral("USB MIDI 键盘"));
    f->comboBoxRoutingsMidi->setCurrentText(QStringLiteral("Lumaret Out"));
    // The first session connects to B on B's own loopback port, and the pause lets the exchange
    // happen before the pictures are taken.
    manager->connectPeer(manager->sessions().first()->id(), toB->id);
    spin(1500);

    rtp.move(0, 0);
    rtp.show();
    loop.move(0, 0);
    loop.show();
    // The second pause lets the shown pages lay out and repaint before they are grabbed.
    spin(1500);
    const QString suffix = (english ? QStringLiteral("en") : QStringLiteral("zh")) + (signedOut ? "-signedout" : "");
    // The loopback page is saved only if saving the first picture succeeded.
    const bool ok = rtp.grab().save(folder.filePath(QStringLiteral("rtpmidi-%1.png").arg(suffix)))
                    && loop.grab().save(folder.filePath(QStringLiteral("loopmidi-%1.png").arg(suffix)));
    const bool whole = reportCutTexts(cutTexts(&rtp) + cutTexts(&loop));
    // The exit code is 0 only when both pictures were saved and no text was cut off on either
    // page.
    return ok && whole ? 0 : 1;
}
