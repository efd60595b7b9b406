#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QWidget>

#include "app/pages/pingoutput.h"

namespace Ui {
class DecodePingIPWidget;
}

// Runs one network test: the thread itself only waits for a one-request
// probe ping (which keeps a second press from starting another test), while
// the ping whose output is shown and judged runs in pProcess on the thread
// that owns this object (the GUI thread).
class myThread : public QThread
{
    Q_OBJECT
public:
    explicit myThread(const QString &ip = QString(), QObject *parent = nullptr);

    QString strIp;
    QProcess *pProcess = nullptr;

signals:
    void SendText(QByteArray byte);
    void commandSuccess(QString ip);
    void commandFailed(QString ip);

public slots:
    void StartThread();
    void readResult();

protected:
    void run() override;

private slots:
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void takeOutput();

    QByteArray m_output; // what the running ping has written (its last 64 KB)
    QString m_runIp;     // the address the running ping tests
    PingOutput::Transcript m_transcript; // the lines shown of the running ping
};

// The network test page: an address field, the ping output and three
// buttons (clear, test, stop).
class DecodePingIPWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DecodePingIPWidget(QWidget *parent = nullptr);
    ~DecodePingIPWidget() override;

    myThread *pingThread() const { return pPingThread; }
    // A test runs: its probe or the shown ping has not ended yet.
    bool isTesting() const;

public slots:
    void OnPingClicked();
    void OnClearClicked();
    void OnStopClicked();
    void OnShowInfo(QByteArray byte);
    void OnCommandisSucceed(QString ip);
    void OnCommandisFailed(QString ip);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateTestButton();

    Ui::DecodePingIPWidget *ui;
    myThread *pPingThread = nullptr;
};
