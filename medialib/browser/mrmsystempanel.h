#pragma once

#include <QFrame>

class MRMSystem;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The media-library page: a sign-in prompt while nobody is signed in,
// otherwise the library frame, or a single "创建资源库" button while no
// library exists. The library named in the settings is opened while the page
// is built, signed in or not.
class MRMSystemPanel : public QFrame
{
    Q_OBJECT
public:
    explicit MRMSystemPanel(QWidget *parent = nullptr);

    QWidget *loginPage() const { return mLoginPage; }
    QWidget *contentPage() const { return mContentPage; }
    MRMSystem *mrmSystem() const { return mMRMSystem; }
    QPushButton *loginButton() const { return mLoginButton; }
    QPushButton *createDbButton() const { return mCreateDbButton; }

private:
    void onDbReplace();
    void onLoginChanged(bool login);
    void onLoginButtonClicked();
    void onCreateDbButtonClicked();

    QWidget *mLoginPage;
    QWidget *mContentPage;
    MRMSystem *mMRMSystem = nullptr;
    QVBoxLayout *mContentLayout;
    QHBoxLayout *mCreateDbRow = nullptr;
    QPushButton *mCreateDbButton = nullptr;
    QPushButton *mLoginButton = nullptr;
};
