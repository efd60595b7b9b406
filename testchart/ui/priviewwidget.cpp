#include "testchart/ui/priviewwidget.h"

#include "testchart/core/drawtestchart.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>

PriviewWidget::PriviewWidget(QWidget *parent)
    : QWidget(parent)
{
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(MergeDelayMs);
    connect(&m_renderTimer, &QTimer::timeout, this, &PriviewWidget::renderNow);
}

void PriviewWidget::requestRender()
{
    m_renderTimer.start();
}

void PriviewWidget::renderNow()
{
    m_renderTimer.stop();
    drawTestChart *chart = drawTestChart::instance();
    // Let go of the picture so the renderer can paint into it in place.
    pixmap = QImage();
    chart->render();
    pixmap = chart->image();
    m_scaled = QImage();
    m_rendered = true;
    update();
}

void PriviewWidget::paintEvent(QPaintEvent *)
{
    if (!m_rendered)
        renderNow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(215, 215, 215));
    p.drawRect(rect());
    if (pixmap.isNull())
        return;
    const double s = qMin(double(width()) / pixmap.width(), double(height()) / pixmap.height());
    const QSize target(width(), int(pixmap.height() * s));
    if (m_scaled.isNull() || m_scaled.size() != pixmap.size().scaled(target, Qt::KeepAspectRatio))
        m_scaled = pixmap.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.translate(int((width() - pixmap.width() * s) * 0.5), int((height() - pixmap.height() * s) * 0.5));
    p.drawImage(0, 0, m_scaled);
}

bool PriviewWidget::savePixmap(const QString &path)
{
    // Always the current parameters: a colour picked since the last render
    // must reach the file.
    renderNow();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QByteArray format = suffix == QLatin1String("jpg") || suffix == QLatin1String("bmp")
                                  ? suffix.toLatin1()
                                  : QByteArray("png");
    bool saved = false;
    if (!pixmap.isNull()) {
        QSaveFile file(path);
        saved = file.open(QIODevice::WriteOnly) && pixmap.save(&file, format.constData()) && file.commit();
    }
    if (saved)
        QMessageBox::information(this, tr("保存！"), tr("保存成功！"), QMessageBox::Ok);
    else
        QMessageBox::warning(this, tr("保存！"), tr("保存失败！"), QMessageBox::Ok);
    return saved;
}
