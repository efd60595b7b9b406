#pragma once

#include <QWidget>

class QLineEdit;

// Page "投影融合": projectors, image size, blend band and content resolution
// for one row of blended projectors.
class ScreenBlendCalc : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenBlendCalc(QWidget *parent = nullptr);

public slots:
    void onEditingFinished();
    void onTextChanged(const QString &text);

private:
    QLineEdit *m_screenW = nullptr;
    QLineEdit *m_screenH = nullptr;
    QLineEdit *m_projW = nullptr;
    QLineEdit *m_projH = nullptr;
    QLineEdit *m_contentW = nullptr;
    QLineEdit *m_contentH = nullptr;
    QLineEdit *m_imageW = nullptr;
    QLineEdit *m_imageH = nullptr;
    QLineEdit *m_count = nullptr;
    QLineEdit *m_band = nullptr;
    QLineEdit *m_ratio = nullptr;
};
