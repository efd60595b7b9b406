/*
 * Gives the page a vertical layout holding one centred, translatable label; the page must not have
 * a layout yet, and the object name lets a style sheet select the label.
 */
#include "app/widgets/placeholderpage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

void fillPlaceholderPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(QCoreApplication::translate("PlaceholderPage", "此页面尚未开放"), page);
    label->setObjectName(QStringLiteral("placeholderLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
