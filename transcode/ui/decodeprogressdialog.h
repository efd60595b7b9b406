#pragma once

#include <QDialog>

class DecodeThread;
class DecodeMultiProgressDialog;
class QTimerEvent;

namespace Ui {
class DecodeProgressDialog;
}

// The batch progress panel shown in place of the transcode page while a batch
// runs: the advertisement, one row per worker, the overall bar and the
// cancel/finish and open-folder buttons. Driven by the pool's signals and by
// polling its counters; it never runs jobs itself.
class DecodeProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DecodeProgressDialog(QWidget *parent = nullptr);
    ~DecodeProgressDialog() override;

    bool isDecoding() const { return bDecoding; }
    DecodeMultiProgressDialog *multiProgress() const;

signals:
    void exitsSignal();
    void exitsAndOpenDirSignal();
    void openDirSignal();

public slots:
    void onDecodeBegin();
    void onDecodeEnd(int nFlag);
    void onDecodeOnceBeginSignal(DecodeThread *pThread, QString strSrcFilePath);
    void onDecodeOnceEndSignal(DecodeThread *pThread, QString strSrcFilePath);
    void onDecodeOnceProgressChanged(DecodeThread *pThread, qlonglong value);
    void onRejected();
    void onHaveUpdataAdvertisement(QString strFilePath, QString strUrl, int nNum);
    void onActExits();
    void onActExitsAndOpenDir();
    void onActOpenDir();

private slots:
    void on_pushButton_stopDecode_clicked();
    void on_pushButton_openDir_clicked();
    void on_progressBar_valueChanged(int value);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int rowOf(DecodeThread *thread) const;
    // Asks a yes/no question in a warning box; true for "确定".
    bool ask(const QString &text);

    Ui::DecodeProgressDialog *ui = nullptr;
    int nTimerId = 0;
    bool bDecoding = false;
};
