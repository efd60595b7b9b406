/*
 * Shows a single hint label, centred both ways by expanding spacers, at the same fixed width of
 * 240 as the multi-selection page. It has no state, signals or slots.
 */
#include "medialib/browser/resourcemissingproperty.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

ResourceMissingProperty::ResourceMissingProperty(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(240);
    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(new QLabel(tr("点击文件查看")));
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *stack = new QVBoxLayout(this);
    stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stack->addLayout(row);
    stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}
