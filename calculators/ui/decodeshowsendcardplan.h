#pragma once

#include "calculators/core/ledcalculation.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

// Draws how a wall's cabinet grid is split over sending cards and reports the
// card count and one label per card each time it paints a valid split.
class DecodeShowSendCardPlan : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeShowSendCardPlan(QWidget *parent = nullptr);

    // Stores the plan and splits it once; paints draw from that split.
    void setPlan(int screenWidth, int screenHeight, int capacity, int maxWidth, int maxHeight,
                 int columns, int rows, QSize cabinetPixels);
    int cardCount() const { return m_cardCount; }
    // The split of the last setPlan; only a listed split is drawn and reported.
    const LedCalc::Split &split() const { return m_split; }
    QList<QString> cardLabels() const { return m_cardLabels; }

signals:
    void sendCardNumChanged(int num);
    void sendCardInfosChanged(QList<QString> list);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawPlan(QPainter &painter);

    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_capacity = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    int m_columns = 0;
    int m_rows = 0;
    QSize m_cabinetPixels;
    LedCalc::Split m_split;
    QList<QString> m_splitLabels; // the split's card labels, made once
    QList<QColor> m_palette;
    int m_cardCount = 0;
    QList<QString> m_cardLabels;
};
