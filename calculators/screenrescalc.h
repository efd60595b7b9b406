#pragma once

#include <QWidget>

// Page of its own subsystem; until that subsystem is delivered the page shows
// a notice only.
class ScreenResCalc : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenResCalc(QWidget *parent = nullptr);
};
