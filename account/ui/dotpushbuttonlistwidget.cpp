/*
 * Builds and drives a horizontal row of radio buttons used as page dots. setDotCount lays the dots
 * out between two expanding spacers inside a grid layout; it creates that grid when the widget has
 * none yet and empties the existing row otherwise. The checked dot is the current index. A click
 * that leaves a dot checked is mapped back to the dot's position in m_dots and emitted as
 * clickedIndex. Entering the row shows an arrow cursor, and leaving it restores a pointing hand.
 */
#include "account/ui/dotpushbuttonlistwidget.h"

#include "ui_dotpushbuttonlistwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpacerItem>

DotPushButtonListWidget::DotPushButtonListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DotPushButtonListWidget)
{
    ui->setupUi(this);
}

DotPushButtonListWidget::~DotPushButtonListWidget()
{
    delete ui;
}

void DotPushButtonListWidget::setDotCount(int count)
{
    // The first call finds no grid and builds both grid and row. Later calls reuse the row, which
    // is found again by its object name "horizontalLayout".
    auto *grid = qobject_cast<QGridLayout *>(layout());
    QHBoxLayout *row = nullptr;
    if (!grid) {
        grid = new QGridLayout(this);
        grid->setObjectName(QStringLiteral("gridLayout"));
        grid->setSpacing(0);
        grid->setContentsMargins(11, 11, 11, 11);
        row = new QHBoxLayout();
        row->setObjectName(QStringLiteral("horizontalLayout"));
        row->setSpacing(17);
        grid->addLayout(row, 0, 0, 1, 1);
    } else {
        // The row is being rebuilt: drop the old dots and spacers.
        row = findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
        // The old dots are deleted before the row's items are taken and freed, so m_dots holds
        // only the new dots afterwards.
        qDeleteAll(m_dots);
        m_dots.clear();
        while (QLayoutItem *item = row->takeAt(0))
            delete item;
    }

    // The spacers on both sides centre the dots. For example, count 3 gives a spacer, three dots
    // 17 px apart, then a spacer; count 0 leaves just the two spacers.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (int i = 0; i < count; ++i) {
        auto *dot = new QRadioButton(this);
        // The names run radioButton_0 to radioButton_{count-1}, matching each dot's index in
        // m_dots.
        dot->setObjectName(QStringLiteral("radioButton_%1").arg(i));
        dot->setText(QString());
        m_dots.append(dot);
        row->addWidget(dot);
        connect(dot, &QRadioButton::clicked, this, &DotPushButtonListWidget::onRadioButtonClicked);
    }
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void DotPushButtonListWidget::setCurrentIndex(int index)
{
    // Out-of-range indexes, including any index while there are no dots, are ignored and leave the
    // checked dot as it was.
    if (index < 0 || index >= m_dots.size())
        return;
    // Dots of one parent are auto-exclusive: the one checked before goes off.
    m_dots.at(index)->setChecked(true);
}

int DotPushButtonListWidget::currentIndex() const
{
    for (int i = 0; i < m_dots.size(); ++i) {
        if (m_dots.at(i)->isChecked())
            return i;
    }
    // The -1 result also covers an empty row and a row where no dot has been checked yet.
    return -1;
}

QRadioButton *DotPushButtonListWidget::dot(int index) const
{
    // QList::value returns nullptr for an index outside the list instead of asserting.
    return m_dots.value(index, nullptr);
}

void DotPushButtonListWidget::onRadioButtonClicked()
{
    auto *dot = qobject_cast<QRadioButton *>(sender());
    // Only a dot that is checked after the click is reported, and a sender that is not a radio
    // button is ignored.
    if (!dot || !dot->isChecked())
        return;
    const int index = m_dots.indexOf(dot);
    if (index >= 0)
        emit clickedIndex(index);
}

void DotPushButtonListWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    // The row lies inside the clickable picture; the dots themselves are no link.
    setCursor(Qt::ArrowCursor);
}

void DotPushButtonListWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setCursor(Qt::PointingHandCursor);
}
