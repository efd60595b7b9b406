/*
 * Builds a page that stacks three calculator widgets above a centred row of three radio buttons
 * and shows only the calculator whose radio is checked. The radios sit in an exclusive button
 * group with ids 0, 1 and 2. Each click runs onRadioClick, which maps the checked id to the one
 * visible page.
 */
#include "calculators/ui/screenwidget.h"

#include "calculators/ui/screencalculationwidget.h"
#include "calculators/ui/screenblendcalc.h"
#include "calculators/ui/screenrescalc.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

ScreenWidget::ScreenWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("ScreenWidget"));
    resize(769, 558);

    m_screenCalc = new ScreenCalculationWidget(this);
    m_screenCalc->setObjectName(QStringLiteral("widget_screencalc"));
    m_window = new ScreenResCalc(this);
    m_window->setObjectName(QStringLiteral("widget_blend"));
    m_blend = new ScreenBlendCalc(this);
    m_blend->setObjectName(QStringLiteral("widget_res"));

    auto *screenRadio = new QRadioButton(tr("屏幕计算"), this);
    screenRadio->setObjectName(QStringLiteral("radioButton"));
    screenRadio->setChecked(true);
    auto *windowRadio = new QRadioButton(tr("窗口分辨率计算"), this);
    windowRadio->setObjectName(QStringLiteral("radioButton_2"));
    auto *blendRadio = new QRadioButton(tr("投影拼接融合计算"), this);
    blendRadio->setObjectName(QStringLiteral("radioButton_3"));

    auto *radios = new QHBoxLayout;
    radios->setObjectName(QStringLiteral("horizontalLayout"));
    radios->setSpacing(6);
    radios->addStretch(1);
    radios->addWidget(screenRadio);
    radios->addWidget(windowRadio);
    radios->addWidget(blendRadio);
    radios->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->addWidget(m_screenCalc, 1);
    layout->addWidget(m_window, 1);
    layout->addWidget(m_blend, 1);
    layout->addLayout(radios, 1);

    // The starting visibility must match the radio checked above; otherwise all three pages would
    // show until the first click.
    m_screenCalc->show();
    m_window->hide();
    m_blend->hide();

    // onRadioClick compares against these ids: 0 is the LED calculator, 1 the window calculator
    // and 2 the blend calculator.
    m_group = new QButtonGroup(this);
    m_group->addButton(screenRadio, 0);
    m_group->addButton(windowRadio, 1);
    m_group->addButton(blendRadio, 2);
    for (QRadioButton *r : {screenRadio, windowRadio, blendRadio})
        connect(r, &QRadioButton::clicked, this, &ScreenWidget::onRadioClick);
}

void ScreenWidget::onRadioClick()
{
    const int id = m_group->checkedId();
    // checkedId is -1 when no button in the group is checked, and then the current page stays as
    // it is.
    if (id < 0 || id > 2)
        return;
    m_screenCalc->setVisible(id == 0);
    m_window->setVisible(id == 1);
    m_blend->setVisible(id == 2);
}
