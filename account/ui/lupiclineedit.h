#pragma once

#include <QLineEdit>
#include <QSize>

class QLabel;

// A line edit with an icon at its left or right edge.
class LuPicLineEdit : public QLineEdit
{
public:
    explicit LuPicLineEdit(QWidget *parent = nullptr);

    // position 0: icon at the left, 1: at the right; margin keeps room for it.
    void setIconPosition(int position, int margin);
    void setIcon(const QString &picturePath, const QSize &size);

private:
    QLabel *m_iconLabel = nullptr;
    int m_iconPosition = 0;
    int m_textMargin = 0;
};
