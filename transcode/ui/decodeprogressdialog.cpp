/*
 * Shows a running batch from the shared pool. The constructor builds one row per pool thread and
 * connects the pool's begin, end and per-job signals. onDecodeBegin sets the overall bar's range
 * to the pool's total seconds and starts a 300 ms timer whose ticks copy the pool's decoded
 * seconds into the bar; onDecodeEnd stops that timer and fills the bar. Per-job signals find their
 * row by the thread's index in the pool's list, so the rows created here follow that list's order.
 * bDecoding decides whether the stop button asks before emitting exitsSignal.
 */
#include "transcode/ui/decodeprogressdialog.h"
#include "ui_decodeprogressdialog.h"

#include "account/ui/advertisementwidget.h"
#include "account/core/advertisingthread.h"
#include "app/state/decodeoperator.h"
#include "app/state/version.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"
#include "transcode/ui/decodemultiprogressdialog.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimerEvent>

#include <climits>

DecodeProgressDialog::DecodeProgressDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DecodeProgressDialog)
{
    ui->setupUi(this);
    // The panel lives inside the transcode tab, never as a window of its own.
    setWindowFlags(Qt::Widget);

    DecodeOperator *state = DecodeOperator::instance();
    DecdeThreadPool *pool = state->pool;
    ui->widget_multiProgress->createRows(pool->threads().size());

    connect(pool, &DecdeThreadPool::decodeBeginSignal, this, &DecodeProgressDialog::onDecodeBegin);
    connect(pool, &DecdeThreadPool::decodeEndSignal, this, &DecodeProgressDialog::onDecodeEnd);
    connect(pool, &DecdeThreadPool::threadDecodeOnceBeginSignal, this,
            &DecodeProgressDialog::onDecodeOnceBeginSignal);
    connect(pool, &DecdeThreadPool::threadDecodeOnceEndSignal, this,
            &DecodeProgressDialog::onDecodeOnceEndSignal);
    connect(pool, &DecdeThreadPool::threadDecodeOnceProgressChanged, this,
            &DecodeProgressDialog::onDecodeOnceProgressChanged);
    connect(this, &QDialog::rejected, this, &DecodeProgressDialog::onRejected);
    connect(state->advertisingThread(), &AdvertisingThread::haveUpdataSignal, this,
            &DecodeProgressDialog::onHaveUpdataAdvertisement);

    ui->label_version->setText(QStringLiteral(LUMARET_VERSION));
    bDecoding = false;
    ui->progressBar->setTextVisible(false);
}

DecodeProgressDialog::~DecodeProgressDialog()
{
    delete ui;
}

DecodeMultiProgressDialog *DecodeProgressDialog::multiProgress() const
{
    return ui->widget_multiProgress;
}

int DecodeProgressDialog::rowOf(DecodeThread *thread) const
{
    if (!thread)
        return -1;
    // The thread's position in the pool's list is its row number. A null or unlisted thread gives
    // -1, which each per-job slot ignores.
    return DecodeOperator::instance()->pool->threads().indexOf(thread);
}

bool DecodeProgressDialog::ask(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, tr("提示"), text, QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("确定"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    return box.exec() == QMessageBox::Ok;
}

void DecodeProgressDialog::onDecodeBegin()
{
    ui->widget_multiProgress->resetRows();
    ui->progressBar->setValue(0);
    const qint64 total = DecodeOperator::instance()->pool->totalSeconds();
    // The value is clamped to at least 1 so an empty batch still gets a finite range: a total of 0
    // gives a maximum of 1. It is capped at INT_MAX because the bar takes an int.
    ui->progressBar->setMaximum(int(qBound<qint64>(1, total, INT_MAX)));
    // The bar may have been at 0 already: show its text for the new range.
    on_progressBar_valueChanged(ui->progressBar->value());
    ui->pushButton_stopDecode->setText(tr("取消"));
    // A timer left from an earlier batch is killed first, so only one poll runs at a time.
    if (nTimerId)
        killTimer(nTimerId);
    nTimerId = startTimer(300, Qt::CoarseTimer);
    bDecoding = true;
}

void DecodeProgressDialog::timerEvent(QTimerEvent *event)
{
    // Ticks of any other timer, or any tick after the id was cleared, go to the base class.
    if (event->timerId() != nTimerId || !nTimerId) {
        QDialog::timerEvent(event);
        return;
    }
    // Between ticks the bar lags the pool by up to about 300 ms.
    const qint64 done = DecodeOperator::instance()->pool->decodedSeconds();
    ui->progressBar->setValue(int(qBound<qint64>(0, done, INT_MAX)));
}

void DecodeProgressDialog::onDecodeEnd(int nFlag)
{
    if (nTimerId) {
        killTimer(nTimerId);
        nTimerId = 0;
    }
    // The bar is forced to its maximum because polling stops here and the last polled value may
    // fall short of it.
    ui->progressBar->setValue(ui->progressBar->maximum());
    ui->pushButton_stopDecode->setText(tr("完成"));
    bDecoding = false;
    // A non-zero flag ends the batch without asking about the output folder.
    if (nFlag != 0)
        return;
    if (ask(tr("转码完成，是否打开输出目录？")))
        emit openDirSignal();
}

void DecodeProgressDialog::onDecodeOnceBeginSignal(DecodeThread *pThread, QString strSrcFilePath)
{
    const int row = rowOf(pThread);
    if (row < 0)
        return;
    const qint64 seconds = DecdeThreadPool::fileSeconds(strSrcFilePath);
    // The row's range is the file's length in seconds, at least 1, and the later per-job progress
    // values are shown against it.
    ui->widget_multiProgress->setRowRange(row, int(qBound<qint64>(1, seconds, INT_MAX)));
    ui->widget_multiProgress->setRowText(row, strSrcFilePath);
}

void DecodeProgressDialog::onDecodeOnceEndSignal(DecodeThread *pThread, QString strSrcFilePath)
{
    Q_UNUSED(strSrcFilePath)
    const int row = rowOf(pThread);
    if (row < 0)
        return;
    // The row is finished before its text is cleared, so it ends full and unlabeled until the
    // thread's next job sets a new range.
    ui->widget_multiProgress->finishRow(row);
    ui->widget_multiProgress->setRowText(row, QString());
}

void DecodeProgressDialog::onDecodeOnceProgressChanged(DecodeThread *pThread, qlonglong value)
{
    const int row = rowOf(pThread);
    if (row < 0)
        return;
    ui->widget_multiProgress->setRowValue(row, value);
}

void DecodeProgressDialog::on_pushButton_stopDecode_clicked()
{
    // With no batch running the panel closes at once. Only a running batch asks for confirmation.
    if (!bDecoding) {
        emit exitsSignal();
        return;
    }
    if (ask(tr("是否取消转码")))
        emit exitsSignal();
}

void DecodeProgressDialog::on_pushButton_openDir_clicked()
{
    emit openDirSignal();
}

void DecodeProgressDialog::on_progressBar_valueChanged(int value)
{
    ui->label_progressText->setText(DecodeMultiProgressDialog::percentText(value, ui->progressBar->maximum()));
}

void DecodeProgressDialog::onRejected()
{
    // The decode is stopped before the page is asked to return.
    DecodeOperator::instance()->stopDecode();
    // Escape hides the panel like any dialog; the page must take its place
    // again, or the transcode tab stays empty.
    emit exitsSignal();
}

void DecodeProgressDialog::onHaveUpdataAdvertisement(QString strFilePath, QString strUrl, int nNum)
{
    // Only the update numbered 0 goes to this panel's advertisement widget.
    if (nNum != 0)
        return;
    ui->widget_advertisement->setAdvertisement(strFilePath, strUrl);
}

void DecodeProgressDialog::onActExits()
{
    emit exitsSignal();
}

void DecodeProgressDialog::onActExitsAndOpenDir()
{
    emit exitsAndOpenDirSignal();
}

void DecodeProgressDialog::onActOpenDir()
{
    emit openDirSignal();
}
