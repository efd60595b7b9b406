#pragma once

#include <QFrame>
#include <QString>

// Four random Latin letters drawn on white, as a check that a person types.
// Renewed on a double-click, by refresh() and every five minutes. The letter
// colours are one table shared by every frame.
class LuVerificationCodeFrame : public QFrame
{
public:
    explicit LuVerificationCodeFrame(QWidget *parent = nullptr);
    ~LuVerificationCodeFrame() override;

    QString text() const { return code; }
    void refresh();

    // Qt colour numbers a letter may take: the global colours 2..17 that
    // show on the white ground (never white, light gray, green, cyan, yellow).
    static bool isLetterColour(int colour);
    // Colour of letter i (0..3) as a Qt global colour number.
    static int letterColour(int i);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void fillColours();
    static QString generateCode();

    int *colors = nullptr;
    QString code;
    int m_timerId = 0;
};
