/*
 * Shows one picture in a centered, margin-free label, scaled to the label's size with its aspect
 * ratio kept. The unscaled pixmap is kept, so each resize scales it again from the original and
 * quality never degrades.
 */
#include "account/advertisementwidget.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

AdvertisementWidget::AdvertisementWidget(QWidget *parent)
    : QWidget(parent)
    , m_picture(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture->setObjectName(QStringLiteral("label_advertisement"));
    m_picture->setAlignment(Qt::AlignCenter);
    // A 1x1 minimum lets the layout shrink the label below the picture's size, so the widget can
    // still get smaller after a picture is shown.
    m_picture->setMinimumSize(1, 1);
    layout->addWidget(m_picture);
}

void AdvertisementWidget::setAdvertisement(QString filePath, QString url)
{
    // Only a changed path reloads the file; the link is stored either way.
    if (filePath != m_filePath) {
        m_filePath = filePath;
        m_pixmap = QPixmap(filePath);
        showPicture();
    }
    m_url = url;
}

void AdvertisementWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

void AdvertisementWidget::showPicture()
{
    if (m_pixmap.isNull()) {
        m_picture->clear();
        return;
    }
    m_picture->setPixmap(m_pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
