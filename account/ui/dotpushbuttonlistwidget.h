#pragma once

#include <QList>
#include <QWidget>

class QRadioButton;

namespace Ui {
class DotPushButtonListWidget;
}

// A centred row of dot buttons under the advertisement picture: the checked
// dot tells which advertisement is on, and checking a dot asks for that one.
class DotPushButtonListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DotPushButtonListWidget(QWidget *parent = nullptr);
    ~DotPushButtonListWidget() override;

    // Lays the row out with count dots. A later call replaces the dots.
    void setDotCount(int count);
    int dotCount() const { return m_dots.size(); }
    // Checks dot index (0 <= index < count); the other dots are unchecked.
    void setCurrentIndex(int index);
    // The checked dot, -1 when none is.
    int currentIndex() const;
    QRadioButton *dot(int index) const;

signals:
    void clickedIndex(int index);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void onRadioButtonClicked();

private:
    Ui::DotPushButtonListWidget *ui;
    QList<QRadioButton *> m_dots;
};
