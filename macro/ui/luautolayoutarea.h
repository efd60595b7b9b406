#pragma once

#include "app/widgets/flowlayout.h"

#include <QScrollArea>

class QFrame;

// A scroll area whose content flows: the macro cards.
class LuAutoLayoutArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit LuAutoLayoutArea(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    // Takes the widget out and deletes it.
    void removeWidget(QWidget *widget);
    FlowLayout *flowLayout() const { return m_layout; }
    QFrame *content() const { return m_content; }

private:
    QFrame *m_content;
    FlowLayout *m_layout;
};
