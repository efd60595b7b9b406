#pragma once

#include "app/shell/appmain.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "tests/support/testhttpserver.h"

#include <QApplication>
#include <QSettings>
#include <QTranslator>

// The program's look in one language, as start-up sets it before the main
// window is built: the language setting, the translations and the joined
// style sheet. Optionally signed in, so the pages behind the login show. The
// servers are a closed port on this computer: nothing leaves it.
class ProgramLook
{
public:
    ProgramLook(bool english, bool signedIn)
    {
        lumaretInitResources();
        QSettings *settings = DecodeOperator::instance()->settings;
        settings->setValue(QStringLiteral("Language"), english ? QStringLiteral("en") : QStringLiteral("cn"));
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
        for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
            settings->setValue(QLatin1String(key), nowhere);
        DecodeOperator::resetInstanceForTest();
        setUpTranslations(m_own, m_qt);
        qApp->setStyleSheet(joinedStyleSheet());
        DecodeOperator *state = DecodeOperator::instance();
        state->setLoginState(signedIn);
        if (signedIn)
            state->setUserIdAndToken(QStringLiteral("demo"), QStringLiteral("token"));
    }
    ~ProgramLook() { DecodeOperator::instance()->setLoginState(false); }

    ProgramLook(const ProgramLook &) = delete;
    ProgramLook &operator=(const ProgramLook &) = delete;

private:
    QTranslator m_own;
    QTranslator m_qt;
};
