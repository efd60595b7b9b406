#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QToolButton;

// A row of segment buttons of which exactly one is current. The segments carry
// the dynamic properties the style sheet draws them by: "PositionState" ("0"
// first, "1" middle, "2" last) and "State" (true for the current one).
class LuSwitchButton : public QFrame
{
    Q_OBJECT
public:
    explicit LuSwitchButton(const QStringList &labels, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    int count() const { return m_buttons.size(); }
    QToolButton *button(int index) const { return m_buttons.value(index); }
    void setCurrentIndex(int index);

signals:
    void switchStateChanged(int index);

private:
    void repolish();

    QList<QToolButton *> m_buttons;
    int m_current = -1;
};
