/*
 * Puts a QLabel icon inside a line edit through a horizontal layout with an expanding spacer, and
 * widens the text margin on that side so typed text clears the icon.
 */
#include "account/ui/lupiclineedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

LuPicLineEdit::LuPicLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void LuPicLineEdit::setIconPosition(int position, int margin)
{
    m_iconPosition = position;
    m_textMargin = margin;
    m_iconLabel = new QLabel(this);
    m_iconLabel->setCursor(Qt::ArrowCursor);
    auto *spacer = new QSpacerItem(150, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(1, 0, 1, 0);
    // Only 0 puts the icon at the left; any other value puts it at the right.
    if (position == 0) {
        setTextMargins(margin, 0, 0, 0);
        layout->addWidget(m_iconLabel);
        layout->addItem(spacer);
    } else {
        setTextMargins(0, 0, margin, 0);
        layout->addItem(spacer);
        layout->addWidget(m_iconLabel);
    }
    setLayout(layout);
}

void LuPicLineEdit::setIcon(const QString &picturePath, const QSize &size)
{
    // Without a prior setIconPosition call there is no label, so the icon is ignored.
    if (!m_iconLabel)
        return;
    m_iconLabel->setMaximumSize(size);
    QPixmap pixmap(picturePath);
    if (!pixmap.isNull())
        pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_iconLabel->setPixmap(pixmap);
}
