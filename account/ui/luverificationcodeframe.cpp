/*
 * Draws four random Latin letters on white with random noise points, and renews the letters and
 * their colours on a coarse five-minute timer, a double-click or refresh(). The letter colours
 * live in one array in this file that every frame's colors pointer aims at, so renewing any frame
 * recolours the letters of all frames at their next paint.
 */
#include "account/ui/luverificationcodeframe.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTimerEvent>

namespace {
int codeColors[4] = {2, 2, 2, 2};

// The global colours 2..17 that read on white: black, dark gray, gray, red,
// blue, magenta and the six dark ones. White, light gray, green, cyan and
// yellow would be hard or impossible to see.
const int kLetterColours[] = {2, 4, 5, 7, 9, 11, 13, 14, 15, 16, 17};
const int kRenewMs = 300000;
} // namespace

LuVerificationCodeFrame::LuVerificationCodeFrame(QWidget *parent)
    : QFrame(parent)
    , colors(codeColors)
{
    fillColours();
    code = generateCode();
    setFixedSize(90, 30);
    m_timerId = startTimer(kRenewMs, Qt::CoarseTimer);
}

LuVerificationCodeFrame::~LuVerificationCodeFrame()
{
    // startTimer gives 0 when no timer could be made, and then there is nothing to kill.
    if (m_timerId)
        killTimer(m_timerId);
}

bool LuVerificationCodeFrame::isLetterColour(int colour)
{
    for (int c : kLetterColours)
        if (c == colour)
            return true;
    return false;
}

int LuVerificationCodeFrame::letterColour(int i)
{
    // Out-of-range indexes are clamped: -1 reads letter 0, 7 reads letter 3.
    return codeColors[qBound(0, i, 3)];
}

void LuVerificationCodeFrame::fillColours()
{
    // count is 11, so each letter gets one of the 11 table colours with equal chance.
    const int count = int(sizeof(kLetterColours) / sizeof(kLetterColours[0]));
    for (int &c : codeColors)
        c = kLetterColours[QRandomGenerator::global()->bounded(count)];
}

QString LuVerificationCodeFrame::generateCode()
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        // A coin flip per letter picks the case: small with k = 2 gives 'c', otherwise 'C'.
        const bool small = QRandomGenerator::global()->bounded(2) == 1;
        const int k = QRandomGenerator::global()->bounded(26);
        text.append(QChar((small ? 'a' : 'A') + k));
    }
    return text;
}

void LuVerificationCodeFrame::refresh()
{
    fillColours();
    code = generateCode();
    // repaint draws at once, whereas the timer renewal only schedules a paint with update().
    repaint();
}

void LuVerificationCodeFrame::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QFrame::timerEvent(event);
        return;
    }
    fillColours();
    code = generateCode();
    update();
}

void LuVerificationCodeFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    refresh();
}

void LuVerificationCodeFrame::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(QFont(QStringLiteral("Comic Sans MS"), 16));
    for (int i = 0; i < 4 && i < code.size(); ++i) {
        painter.setPen(QColor(Qt::GlobalColor(colors[i])));
        painter.drawText(QRect(22 * i, 0, 22, 30), Qt::AlignCenter, code.mid(i, 1));
    }
    // Noise may take any colour, white included.
    for (int j = 0; j < 150; ++j) {
        painter.setPen(QColor(Qt::GlobalColor(2 + QRandomGenerator::global()->bounded(16))));
        const int y = QRandomGenerator::global()->bounded(29);
        const int x = QRandomGenerator::global()->bounded(99);
        painter.drawPoint(x, y);
    }
}
