#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QToolButton;

// The about and sign-in page: the maker's contacts, a user panel (welcome
// line, points balance, log-out) or a login panel, the acknowledgement, the
// download centre and the tutorial links. The balance is asked of the points
// platform whenever the platform user id and token change.
class DecodeAbout : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeAbout(QWidget *parent = nullptr);
    ~DecodeAbout() override;

    void init();
    // Asks the platform for the balance. Nothing is sent without a user id
    // and a token (the balance is cleared then), nor to an address that is
    // neither https nor this computer: the body carries the password.
    void requestPoints();
    // Number of points requests sent so far (for tests and diagnostics).
    int pointsRequestCount() const { return m_pointsRequests; }

public slots:
    void onQuit();
    void onLogin();
    void onTokeChanged(QString userId, QString token);
    void OnHelp();
    void onBeanReplayFinished();

private:
    void buildForm();
    QFrame *panel(const QString &name);
    void showWelcome();
    void showUserPanel(bool signedIn);

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkRequest m_request;
    quint64 m_pointsSerial = 0;
    int m_pointsRequests = 0;

    QFrame *frame = nullptr;
    QFrame *frame_2 = nullptr;
    QFrame *frame_3 = nullptr;
    QFrame *frame_4 = nullptr;
    QFrame *frame_5 = nullptr;
    QFrame *frame_6 = nullptr;
    QLabel *label_qrCode = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *label_14 = nullptr;
    QLabel *label_25 = nullptr;
    QLabel *label_11 = nullptr;
    QLabel *label_beanCount = nullptr;
    QLabel *label_7 = nullptr;
    QToolButton *toolButtonQuit = nullptr;
    QToolButton *toolButtonLogin = nullptr;
};
