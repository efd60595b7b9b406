#include "app/pages/decodepingipwidget.h"

#include "app/pages/pingoutput.h"
#include "ui_decodepingipwidget.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>

// ---------------------------------------------------------------------------
// myThread

namespace {

// The most of one run's output kept for the verdict; the statistics are at
// its end.
constexpr int kMaxKeptOutput = 64 * 1024;

} // namespace

myThread::myThread(const QString &ip, QObject *parent)
    : QThread(parent), strIp(ip), m_transcript(QString())
{
    pProcess = new QProcess(this);
    connect(this, &QThread::started, this, &myThread::StartThread);
    connect(pProcess, &QProcess::readyReadStandardOutput, this, &myThread::readResult);
    connect(pProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &myThread::onProcessFinished);
}

void myThread::run()
{
    // The probe: one echo request; its output is not used, only its end.
    QProcess probe;
    probe.setStandardOutputFile(QProcess::nullDevice());
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(PingOutput::program(), PingOutput::probeArguments(strIp), QIODevice::ReadOnly);
    if (probe.waitForStarted(-1))
        probe.waitForFinished(-1);
}

void myThread::StartThread()
{
    // A ping still running from the previous test goes on; it is not
    // restarted.
    if (pProcess->state() != QProcess::NotRunning)
        return;
    m_output.clear();
    m_transcript = PingOutput::Transcript(tr("请求超时 (icmp_seq=%1)。"));
    m_runIp = strIp;
    pProcess->start(PingOutput::program(), PingOutput::runArguments(strIp), QIODevice::ReadWrite);
}

void myThread::readResult()
{
    if (!qobject_cast<QProcess *>(sender()))
        return;
    takeOutput();
}

void myThread::takeOutput()
{
    const QByteArray chunk = pProcess->readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    m_output += chunk;
    if (m_output.size() > kMaxKeptOutput)
        m_output.remove(0, m_output.size() - kMaxKeptOutput);
    const QByteArray shown = m_transcript.add(chunk);
    if (!shown.isEmpty())
        emit SendText(shown);
}

void myThread::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode)
    takeOutput();
    const QByteArray rest = m_transcript.finish();
    if (!rest.isEmpty())
        emit SendText(rest);
    const QByteArray output = m_output;
    m_output.clear();
    // A ping ended by "停止" (killed) gives no verdict.
    if (exitStatus != QProcess::NormalExit)
        return;

    // The whole output is judged once, when the ping has ended: a statistics
    // line split over two reads is read as one.
    const QString text = QString::fromLocal8Bit(output);
    switch (PingOutput::judge(text, tr("无法访问目标主机"))) {
    case PingOutput::Verdict::Success:
        emit commandSuccess(m_runIp);
        break;
    case PingOutput::Verdict::Failed:
        emit commandFailed(m_runIp);
        break;
    case PingOutput::Verdict::None:
        break;
    }
}

// ---------------------------------------------------------------------------
// DecodePingIPWidget

DecodePingIPWidget::DecodePingIPWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::DecodePingIPWidget)
{
    ui->setupUi(this);

    // Not the page's child: the thread may still run its probe when the page
    // goes away, and then deletes itself once the probe is done.
    pPingThread = new myThread(QString());

    connect(ui->toolButton, &QToolButton::clicked, this, &DecodePingIPWidget::OnPingClicked);
    connect(ui->toolButton_Clear, &QToolButton::clicked, this, &DecodePingIPWidget::OnClearClicked);
    connect(ui->toolButton_2, &QToolButton::clicked, this, &DecodePingIPWidget::OnStopClicked);
    connect(pPingThread, &myThread::SendText, this, &DecodePingIPWidget::OnShowInfo);
    connect(pPingThread, &myThread::commandSuccess, this, &DecodePingIPWidget::OnCommandisSucceed);
    connect(pPingThread, &myThread::commandFailed, this, &DecodePingIPWidget::OnCommandisFailed);

    // "测试" is off while a test runs; the process state changes before its
    // verdict box is shown.
    connect(pPingThread, &QThread::finished, this, &DecodePingIPWidget::updateTestButton);
    connect(pPingThread->pProcess, &QProcess::stateChanged, this, &DecodePingIPWidget::updateTestButton);

    ui->lineEdit_IP->installEventFilter(this);
}

DecodePingIPWidget::~DecodePingIPWidget()
{
    // The page goes first: its slots must not be reached any more.
    disconnect(pPingThread, nullptr, this, nullptr);
    disconnect(pPingThread->pProcess, nullptr, this, nullptr);
    // A thread still in its probe goes when it has finished; otherwise now
    // (a queued deleteLater of a finished thread is dropped with it).
    connect(pPingThread, &QThread::finished, pPingThread, &QObject::deleteLater);
    if (!pPingThread->isRunning())
        delete pPingThread;
    delete ui;
}

bool DecodePingIPWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEdit_IP && event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Enter)
            OnPingClicked();
    }
    return QWidget::eventFilter(watched, event);
}

bool DecodePingIPWidget::isTesting() const
{
    return pPingThread->isRunning() || pPingThread->pProcess->state() != QProcess::NotRunning;
}

void DecodePingIPWidget::updateTestButton()
{
    ui->toolButton->setEnabled(!isTesting());
}

void DecodePingIPWidget::OnPingClicked()
{
    const QString address = ui->lineEdit_IP->text();
    // Keypad Enter reaches here while "测试" is off.
    if (isTesting())
        return;
    if (address.isEmpty()) {
        QMessageBox::information(this, tr("提示"), tr("请输入完整的IP地址"), QMessageBox::Ok);
        return;
    }
    pPingThread->strIp = address;
    pPingThread->start(QThread::InheritPriority);
    updateTestButton();
}

void DecodePingIPWidget::OnClearClicked()
{
    ui->textBrowser->clear();
}

void DecodePingIPWidget::OnStopClicked()
{
    pPingThread->quit();
    if (pPingThread->pProcess->isOpen())
        pPingThread->pProcess->close();
}

void DecodePingIPWidget::OnShowInfo(QByteArray byte)
{
    QString text = QString::fromLocal8Bit(byte);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);

    // Plain text only: the output is the ping program's, not markup.
    QTextCursor cursor(ui->textBrowser->document());
    cursor.movePosition(QTextCursor::End);
    if (!ui->textBrowser->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    QScrollBar *bar = ui->textBrowser->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void DecodePingIPWidget::OnCommandisSucceed(QString ip)
{
    Q_UNUSED(ip)
    QMessageBox::information(this, tr("提示"), tr("网络测试成功!"), QMessageBox::Ok);
}

void DecodePingIPWidget::OnCommandisFailed(QString ip)
{
    Q_UNUSED(ip)
    QMessageBox::information(this, tr("提示"), tr("网络测试失败!"), QMessageBox::Ok);
}
