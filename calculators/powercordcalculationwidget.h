#pragma once

#include <QFrame>

// Page of its own subsystem; until that subsystem is delivered the page shows
// a notice only.
class PowerCordCalculationWidget : public QFrame
{
    Q_OBJECT
public:
    explicit PowerCordCalculationWidget(QWidget *parent = nullptr);
};
