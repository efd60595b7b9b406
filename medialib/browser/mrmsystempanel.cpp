/*
 * Switches between a sign-in page and a content page on the login state, one visible at a time.
 * The content page holds either the library frame or a centred create button. At construction the
 * library named in the settings is opened when that path exists and the frame is built at once;
 * otherwise the button row is built. The store's dbReplace later replaces the button row with the
 * frame, and does so only once.
 */
#include "medialib/browser/mrmsystempanel.h"

#include "account/ui/lulogindlg.h"
#include "app/state/decodeoperator.h"
#include "medialib/browser/createdbwidget.h"
#include "medialib/browser/importstate.h"
#include "medialib/browser/mrmsystem.h"
#include "medialib/store/explorer.h"
#include "medialib/store/setting.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

MRMSystemPanel::MRMSystemPanel(QWidget *parent)
    : QFrame(parent)
    , mLoginPage(new QWidget(this))
    , mContentPage(new QWidget(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLoginPage);
    layout->addWidget(mContentPage);

    auto *loginLayout = new QVBoxLayout(mLoginPage);
    loginLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *prompt = new QLabel(tr("此功能需要登录后使用,请登录"), mLoginPage);
    prompt->setAlignment(Qt::AlignCenter);
    loginLayout->addWidget(prompt);
    auto *loginRow = new QHBoxLayout;
    loginRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mLoginButton = new QPushButton(tr("登录"), mLoginPage);
    loginRow->addWidget(mLoginButton);
    loginRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    loginLayout->addLayout(loginRow);
    loginLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    mContentLayout = new QVBoxLayout(mContentPage);
    mContentLayout->setContentsMargins(0, 0, 0, 0);

    const QString path = Setting::instance()->resourceDbPath();
    // QFileInfo::exists is also true for a folder. The frame is built whatever openDb reports, and
    // the error text is not looked at.
    if (QFileInfo::exists(path)) {
        QString error;
        Explorer::instance()->openDb(path, error);
        // This panel connects to dbReplace only further down, so this opening does not reach
        // onDbReplace.
        mMRMSystem = new MRMSystem(this);
        mContentLayout->addWidget(mMRMSystem);
    } else {
        // The row is kept so onDbReplace can delete it together with its spacers.
        mCreateDbRow = new QHBoxLayout;
        mCreateDbRow->setContentsMargins(0, 0, 0, 0);
        mCreateDbRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mCreateDbButton = new QPushButton(tr("创建资源库"), mContentPage);
        mCreateDbRow->addWidget(mCreateDbButton);
        mCreateDbRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mContentLayout->addLayout(mCreateDbRow);
        connect(mCreateDbButton, &QPushButton::clicked, this,
                &MRMSystemPanel::onCreateDbButtonClicked);
    }

    connect(Explorer::instance(), &IExplorer::dbReplace, this, &MRMSystemPanel::onDbReplace);
    connect(mLoginButton, &QPushButton::clicked, this, &MRMSystemPanel::onLoginButtonClicked);
    DecodeOperator *state = DecodeOperator::instance();
    connect(state, &DecodeOperator::sigIsLogin, this, &MRMSystemPanel::onLoginChanged);
    // Applied once here so the page matches the login state at construction.
    onLoginChanged(state->isLogin());
}

void MRMSystemPanel::onLoginChanged(bool login)
{
    mLoginPage->setVisible(!login);
    mContentPage->setVisible(login);
}

void MRMSystemPanel::onLoginButtonClicked()
{
    LuLoginDlg dialog(this);
    dialog.exec();
}

void MRMSystemPanel::onCreateDbButtonClicked()
{
    // Nothing opens while a library file already exists or an import runs. The dialog has no
    // parent and runs modally.
    if (QFileInfo::exists(Setting::instance()->resourceDbPath()) || ImportState::running())
        return;
    CreateDbWidget dialog;
    dialog.exec();
}

void MRMSystemPanel::onDbReplace()
{
    if (mCreateDbButton) {
        // Later: this runs inside the button's own click (the dialog it
        // opened created the library).
        mCreateDbButton->hide();
        mCreateDbButton->deleteLater();
        mCreateDbButton = nullptr;
    }
    if (mCreateDbRow) {
        // Deleting the layout takes it out of mContentLayout and deletes its spacer items; the
        // button, a widget, was handled separately above.
        delete mCreateDbRow;
        mCreateDbRow = nullptr;
    }
    // A later dbReplace, from opening another library, keeps the existing frame.
    if (!mMRMSystem) {
        mMRMSystem = new MRMSystem(this);
        mContentLayout->addWidget(mMRMSystem);
    }
}
