#pragma once

#include <QWidget>

class QButtonGroup;
class ScreenBlendCalc;
class ScreenCalculationWidget;
class ScreenResCalc;

// The LED, window-resolution and projector-blend calculators on one widget,
// one shown at a time. The object names of the last two are crossed:
// widget_blend holds the window-resolution calculator, widget_res the blend.
class ScreenWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenWidget(QWidget *parent = nullptr);

public slots:
    void onRadioClick();

private:
    QButtonGroup *m_group = nullptr;
    ScreenCalculationWidget *m_screenCalc = nullptr;
    ScreenResCalc *m_window = nullptr;
    ScreenBlendCalc *m_blend = nullptr;
};
