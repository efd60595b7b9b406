#include "testchart/ui/priviewwidget.h"

#include "testchart/core/drawtestchart.h"
#include "testchart/core/testchartrenderthread.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>

PriviewWidget::PriviewWidget(QWidget *parent)
    : QWidget(parent)
    , m_thread(new TestChartRenderThread(this))
{
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(MergeDelayMs);
    connect(&m_renderTimer, &QTimer::timeout, this, &PriviewWidget::renderNow);
    connect(m_thread, &TestChartRenderThread::rendered, this, &PriviewWidget::onRendered);
    connect(m_thread, &TestChartRenderThread::fitted, this, &PriviewWidget::onFitted);
}

PriviewWidget::~PriviewWidget()
{
    delete m_thread; // stops the render under way and joins the thread
}

void PriviewWidget::requestRender()
{
    m_started = true;
    m_thread->supersede();
    m_pending = 0;
    m_renderTimer.start();
}

void PriviewWidget::renderNow()
{
    m_started = true;
    m_renderTimer.stop();
    // The full-size picture goes before the new one comes (a large chart is
    // a gigabyte); the fitted copy stays on display meanwhile.
    pixmap = QImage();
    m_pending = m_thread->requestRender(drawTestChart::instance()->settings(), size());
}

void PriviewWidget::onRendered(quint64 id, const QImage &chart, const QImage &fitted)
{
    if (id != m_pending)
        return; // superseded while on its way
    m_pending = 0;
    m_shownId = id;
    pixmap = chart;
    m_chartSize = chart.size();
    m_scaled = fitted;
    m_scaledFor = TestChartRenderThread::fittedSize(m_chartSize, size());
    m_fitAsked = QSize();
    update();
    emit chartShown();
}

void PriviewWidget::onFitted(quint64 id, const QImage &fitted)
{
    if (id != m_shownId || fitted.isNull())
        return;
    m_scaled = fitted;
    m_scaledFor = fitted.size();
    update();
}

void PriviewWidget::paintEvent(QPaintEvent *)
{
    if (!m_started)
        renderNow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(215, 215, 215));
    p.drawRect(rect());
    if (m_scaled.isNull() || m_chartSize.isEmpty())
        return;
    const QSize target = TestChartRenderThread::fittedSize(m_chartSize, size());
    p.translate(TestChartRenderThread::fittedOffset(m_chartSize, size()));
    if (target == m_scaledFor) {
        p.drawImage(0, 0, m_scaled);
        return;
    }
    // Resized: the picture on display stretched at once, and a smooth fit
    // from the full chart asked of the render thread.
    p.drawImage(QRect(QPoint(0, 0), target), m_scaled);
    if (!pixmap.isNull() && m_fitAsked != size()) {
        m_fitAsked = size();
        m_thread->requestFit(m_shownId, pixmap, size());
    }
}

bool PriviewWidget::savePixmap(const QString &path)
{
    // Always the current parameters: a colour picked since the last render
    // must reach the file.
    drawTestChart renderer(drawTestChart::instance()->settings());
    renderer.render();
    const QImage chart = renderer.image();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QByteArray format = suffix == QLatin1String("jpg") || suffix == QLatin1String("bmp")
                                  ? suffix.toLatin1()
                                  : QByteArray("png");
    bool saved = false;
    if (!chart.isNull()) {
        QSaveFile file(path);
        saved = file.open(QIODevice::WriteOnly) && chart.save(&file, format.constData()) && file.commit();
    }
    if (saved)
        QMessageBox::information(this, tr("保存！"), tr("保存成功！"), QMessageBox::Ok);
    else
        QMessageBox::warning(this, tr("保存！"), tr("保存失败！"), QMessageBox::Ok);
    return saved;
}
