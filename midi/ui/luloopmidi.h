#pragma once

#include <QWidget>

// Page of its own subsystem; until that subsystem is delivered the page shows
// a notice only.
class LuLoopMidi : public QWidget
{
    Q_OBJECT
public:
    explicit LuLoopMidi(QWidget *parent = nullptr);
};
