/*
 * Builds a centred row of tool buttons from the labels and keeps one index current. A click
 * selects its segment. Each change of index rewrites the "State" property of every button and
 * restyles it before switchStateChanged is emitted.
 */
#include "macro/ui/luswitchbutton.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

LuSwitchButton::LuSwitchButton(const QStringList &labels, QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setText(labels.at(i));
        // With three labels, indices 0, 1 and 2 get "0", "1" and "2". A single label counts as
        // first and gets "0".
        const char *position = i == 0 ? "0" : (i == labels.size() - 1 ? "2" : "1");
        button->setProperty("PositionState", QString::fromLatin1(position));
        button->setProperty("State", false);
        connect(button, &QToolButton::clicked, this, [this, i] { setCurrentIndex(i); });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // m_current starts at -1, so this selects the first segment and emits before anything can be
    // connected. With no labels it is ignored and m_current stays -1.
    setCurrentIndex(0);
}

void LuSwitchButton::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size() || index == m_current)
        return;
    m_current = index;
    repolish();
    emit switchStateChanged(index);
}

void LuSwitchButton::repolish()
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton *button = m_buttons.at(i);
        button->setProperty("State", i == m_current);
        // A changed dynamic property does not restyle a widget by itself; unpolish and polish make
        // the style sheet match the new "State".
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}
