#pragma once

#include <QWidget>

// Page of its own subsystem; until that subsystem is delivered the page shows
// a notice only.
class DecodeTestChart : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeTestChart(QWidget *parent = nullptr);
};
