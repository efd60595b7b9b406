// Shows one account dialog, with the account services pointed at a loopback
// peer of its own, until it is closed or the given seconds have passed; for
// looking at the dialogs (and taking pictures of them) on a display.
//   account-dialogs-show <login|register|getback|reset> <zh|en> [seconds] [filled]
//   account-dialogs-show peer
// runs only the peer (it prints its address), answering logins with success,
// for a program started with its account server there.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "account/ui/lugetbackpassworddlg.h"
#include "account/ui/lulogindlg.h"
#include "account/ui/luregisterdlg.h"
#include "account/ui/luresetpassworddlg.h"
#include "account/ui/luverificationcodeframe.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/textfit.h"

namespace {
void answerLikeTheService(TestHttpServer &peer)
{
    peer.setRoute("POST", "/user/userLogin", 200, R"({"errorcode":"10","userName":"Ann","company":"ACME"})");
    peer.setRoute("POST", "/api/broad/get_login_token", 200, R"({"uid":"7","login_token":"t"})");
    peer.setRoute("POST", "/user/messagRegister", 200, R"({"errorcode":"0","validate":"1234"})");
    peer.setRoute("POST", "/user/change", 200, R"({"errorcode":"0","validate":"1234"})");
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args.at(1) == QLatin1String("peer")) {
        TestHttpServer peer;
        answerLikeTheService(peer);
        std::printf("%s\n", qPrintable(peer.baseUrl().toString()));
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: account-dialogs-show <login|register|getback|reset> <zh|en> [seconds] [filled]\n");
        return 2;
    }
    lumaretInitResources();
    TestHttpServer peer;
    answerLikeTheService(peer);
    DecodeOperator *op = DecodeOperator::instance();
    for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
        op->settings->setValue(QString::fromLatin1(key), peer.baseUrl().toString());
    const bool english = args.at(2) == QLatin1String("en");
    op->setLanguage(english ? 1 : 0);
    QTranslator translator;
    if (english && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        QCoreApplication::installTranslator(&translator);

    const QString which = args.at(1);
    const bool filled = args.size() > 4 && args.at(4) == QLatin1String("filled");
    std::unique_ptr<QDialog> dialog;
    if (which == QLatin1String("register")) {
        auto *dlg = new LuRegisterDlg;
        dialog.reset(dlg);
        if (filled) {
            dlg->findChild<QLineEdit *>("lineEdit_Number")->setText(QStringLiteral("13800000000"));
            dlg->findChild<QLineEdit *>("lineEditUserName")->setText(QStringLiteral("Ann"));
            dlg->findChild<QLineEdit *>("lineEdit_comName")->setText(QStringLiteral("ACME"));
            dlg->findChild<QLineEdit *>("lineEdit_VerificationCode")
                ->setText(dlg->findChild<LuVerificationCodeFrame *>("frameVerificationCode")->text());
            QTimer::singleShot(200, dlg, [dlg]() { dlg->findChild<QToolButton *>("toolButton_GetSMS")->click(); });
        }
    } else if (which == QLatin1String("getback")) {
        dialog.reset(new LuGetbackPasswordDlg);
    } else if (which == QLatin1String("reset")) {
        dialog.reset(new LuResetPasswordDlg(QStringLiteral("13800000000")));
    } else {
        dialog.reset(new LuLoginDlg);
    }
    dialog->move(40, 40);
    dialog->show();
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 0;
    // After the given seconds: every text cut by its widget listed, exit 1.
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app,
                           [&dialog]() { QApplication::exit(reportCutTexts(cutTexts(dialog.get())) ? 0 : 1); });
    QObject::connect(dialog.get(), &QDialog::finished, &app, &QCoreApplication::quit);
    return app.exec();
}
