#pragma once

#include <QWidget>

// Form for arc and chord geometry: the formula list and the first formula's
// panel. It computes nothing; the main window does not show it.
class FieldCalculationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FieldCalculationWidget(QWidget *parent = nullptr);
};
