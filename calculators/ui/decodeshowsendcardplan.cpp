#include "calculators/ui/decodeshowsendcardplan.h"

#include "calculators/core/ledcalculation.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

DecodeShowSendCardPlan::DecodeShowSendCardPlan(QWidget *parent)
    : QWidget(parent)
{
    static const char *const colours[] = {
        "#110FBA", "#0665FE", "#06E3FD", "#82FFA2", "#49FF78", "#1CDDB2", "#EEE6FE",
        "#EDC1FE", "#F06AFD", "#EB2868", "#FD97A4", "#FDD69B", "#FCC2C1", "#FDCDCB",
        "#FDA2DB", "#F7E0FC", "#00E0FC", "#01A4FF", "#0082E4", "#0260DB", "#022279"};
    for (const char *c : colours)
        m_palette.append(QColor(QLatin1String(c)));
}

void DecodeShowSendCardPlan::setPlan(int screenWidth, int screenHeight, int capacity, int maxWidth,
                                     int maxHeight, int columns, int rows, QSize cabinetPixels)
{
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    m_capacity = capacity;
    m_maxWidth = maxWidth;
    m_maxHeight = maxHeight;
    m_columns = columns;
    m_rows = rows;
    m_cabinetPixels = cabinetPixels;
    m_split = LedCalc::splitSendCards(m_capacity, m_maxWidth, m_maxHeight, m_columns, m_rows, m_cabinetPixels);
    m_splitLabels.clear();
    const QString cardWord = tr("卡");
    for (const LedCalc::Card &card : qAsConst(m_split.cards))
        m_splitLabels.append(LedCalc::cardLabel(cardWord, card));
    update();
}

void DecodeShowSendCardPlan::paintEvent(QPaintEvent *)
{
    m_cardLabels.clear();
    QPainter painter(this);
    drawPlan(painter);
}

// Drawn straight at the fitted scale: a canvas of 100 units per cabinet would
// grow with the wall (gigabytes for large walls) only to be scaled down.
void DecodeShowSendCardPlan::drawPlan(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(215, 215, 215));
    painter.drawRect(rect());

    const LedCalc::Split &split = m_split;
    if (!split.listed())
        return;

    const double canvasW = double(m_columns) * 100;
    const double canvasH = double(m_rows) * 100;
    const double s = std::min(width() / canvasW, height() / canvasH);
    painter.save();
    painter.translate(std::trunc((width() - canvasW * s) * 0.5),
                      std::trunc((height() - canvasH * s) * 0.5));
    painter.scale(s, s);

    painter.setPen(QPen(Qt::black, 1 / s));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, canvasW, canvasH));

    const double bandUnits = double(split.bandHeight) * 100;
    QFont font = painter.font();
    font.setPixelSize(std::max(1, LedCalc::checkedInt(bandUnits)));
    // Numbers under 3 screen pixels high are no more than specks, and a wall
    // of tens of thousands of cards would spend a second per paint on them.
    const bool numbersShown = bandUnits * s >= 3.0;
    m_cardLabels = m_splitLabels;
    for (const LedCalc::Card &card : split.cards) {
        const QRectF r(card.cabinets.x() * 100.0, card.cabinets.y() * 100.0,
                       card.cabinets.width() * 100.0, card.cabinets.height() * 100.0);
        painter.setPen(QPen(QColor(255, 0, 0), 1 / s));
        painter.setBrush(m_palette.at((card.number - 1) % m_palette.size()));
        painter.drawRect(r);
        if (!numbersShown)
            continue;
        painter.setFont(font);
        painter.drawText(QPointF(r.x(), card.cabinets.y() * 100.0 + bandUnits / 2 + 200),
                         QString::number(card.number));
    }
    m_cardCount = split.cards.size();
    emit sendCardNumChanged(m_cardCount);
    emit sendCardInfosChanged(m_cardLabels);

    // Cabinet grid over the cards, one line per column and row edge. Four
    // and more edges to a screen pixel only blacken the wall line by line
    // (millions of lines for a large custom wall): it is filled black at once.
    if (100.0 * s < 0.25) {
        painter.fillRect(QRectF(0, 0, canvasW, canvasH), Qt::black);
    } else {
        QPen grid(Qt::black, 1 / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(grid);
        for (int c = 0; c <= m_columns; ++c)
            painter.drawLine(QPointF(c * 100.0, 0), QPointF(c * 100.0, canvasH));
        for (int r = 0; r <= m_rows; ++r)
            painter.drawLine(QPointF(0, r * 100.0), QPointF(canvasW, r * 100.0));
    }
    painter.restore();
}
