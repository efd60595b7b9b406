// Headless driver of the console macro core.
//   macro-cli roundtrip IN.xml OUT.xml
//       reads a console macro file through the import path and writes it
//       through the export path
//   macro-cli send HOST PORT USER IN.xml
//       logs in to the console (password from LUMARET_CONSOLE_PASSWORD) and
//       sends every line of the file's first macro with its waits, printing
//       each line as it is sent
// Exit 0 on success; 1 with one line of error text on stderr.
#include "macro/core/luconsolesession.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacroxml.h"
#include "macro/core/lutelnetmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

// Login and connection must be done by then; the sending itself takes as
// long as the macro's waits.
constexpr int kLoginTimeoutMs = 15000;

int fail(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: macro-cli roundtrip IN.xml OUT.xml | macro-cli send HOST PORT USER IN.xml"));
}

int roundtrip(const QString &in, const QString &out)
{
    LuMacroManager manager;
    const LuMacroXml::ReadResult result = LuMacroXml::readFile(in, [&](const sMacro &record) {
        LuMacro *macro = manager.addMacro(record.name, record.cli, record.timing);
        for (const sMacroline &line : record.lines)
            macro->addLine(line.text, line.info, line.delay, line.disabled);
    });
    if (result.failed)
        return fail(result.message);
    // The file's own stamp is kept, so a second round trip gives the same bytes.
    QDateTime stamp = QDateTime::fromString(result.infoDateTime, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!stamp.isValid())
        stamp = QDateTime::currentDateTime();
    QString error;
    if (!LuMacroXml::save(out, manager.macros(), stamp, &error))
        return fail(error);
    return 0;
}

int send(QCoreApplication &app, const QStringList &args)
{
    const QString host = args.at(0);
    bool portOk = false;
    const quint16 port = args.at(1).toUShort(&portOk);
    if (!portOk || port == 0)
        return fail(QStringLiteral("bad port: %1").arg(args.at(1)));
    const QString user = args.at(2);
    const QString password = QString::fromLocal8Bit(qgetenv("LUMARET_CONSOLE_PASSWORD"));
    QString why;
    if (!LuConsoleLogin::credentialsAcceptable(user, password, &why))
        return fail(why);

    QList<sMacro> macros;
    const LuMacroXml::ReadResult read =
        LuMacroXml::readFile(args.at(3), [&](const sMacro &m) { macros.append(m); });
    if (read.failed)
        return fail(read.message);
    if (macros.isEmpty())
        return fail(QStringLiteral("%1: the file holds no macro").arg(args.at(3)));
    QList<QPair<QString, int>> lines;
    for (const sMacroline &line : macros.first().lines)
        lines.append({line.text, LuConsoleSendQueue::waitMs(line.delay)});

    LuTelnetManager *telnet = LuTelnetManager::instance();
    telnet->init();
    LuConsoleLogin login(telnet);
    LuConsoleSendQueue queue(telnet);
    QString error;
    bool loggedIn = false;
    auto stop = [&](const QString &text) {
        if (error.isEmpty() && !text.isEmpty())
            error = text;
        app.exit(text.isEmpty() ? 0 : 1);
    };
    QTimer loginTimer;
    loginTimer.setSingleShot(true);
    QObject::connect(&loginTimer, &QTimer::timeout, [&] { stop(QStringLiteral("no login within %1 s").arg(kLoginTimeoutMs / 1000)); });
    QObject::connect(telnet, &LuTelnetManager::message, &login, &LuConsoleLogin::onMessage);
    QObject::connect(telnet, &LuTelnetManager::connectionError, [&](QAbstractSocket::SocketError) {
        stop(QStringLiteral("%1:%2: %3").arg(host).arg(port).arg(telnet->errorString()));
    });
    QObject::connect(telnet, &LuTelnetManager::loggedOut, [&] {
        if (!loggedIn)
            stop(QStringLiteral("the console closed the connection before the login"));
    });
    QObject::connect(&login, &LuConsoleLogin::failed, [&](const QString &reason) {
        stop(QStringLiteral("the console refused the login (%1)").arg(reason));
    });
    QObject::connect(&login, &LuConsoleLogin::succeeded, [&] {
        loggedIn = true;
        loginTimer.stop();
        queue.start(lines);
    });
    QObject::connect(&queue, &LuConsoleSendQueue::lineSent, [](int, const QString &text) {
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    QObject::connect(&queue, &LuConsoleSendQueue::finished, [&](bool completed) {
        if (!completed) {
            stop(QStringLiteral("the connection was lost while sending"));
            return;
        }
        telnet->disconnectFromHost();
        stop(QString());
    });

    login.start(user, password);
    loginTimer.start(kLoginTimeoutMs);
    telnet->connectToHost(host, port);
    const int rc = app.exec();
    login.stop();
    if (rc != 0)
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.at(0) == QLatin1String("roundtrip"))
        return roundtrip(args.at(1), args.at(2));
    if (args.size() == 5 && args.at(0) == QLatin1String("send"))
        return send(app, args.mid(1));
    return usage();
}
