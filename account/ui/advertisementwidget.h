#pragma once

#include <QString>
#include <QWidget>

class AdvertisingThread;

namespace Ui {
class AdvertisementWidget;
}

// One advertisement position as a clickable picture: the picture fills the
// widget, a click opens the advertisement's link in the browser, the arrows
// step to the previous or next advertisement and the dots below jump to one.
// The advertisement thread answers every step with haveUpdataSignal, which
// the owner passes on to setAdvertisement.
class AdvertisementWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AdvertisementWidget(QWidget *parent = nullptr);
    ~AdvertisementWidget() override;

    // Shows a new picture and link. The same picture path is not loaded again.
    void setAdvertisement(QString strFilePath, QString strUrl);
    // Repaints the background from the current picture, stretched to the
    // widget's size.
    void updateBackground();

    QString filePath() const { return m_strFilePath; }
    QString url() const { return m_strUrl; }
    int position() const { return m_nNum; }

    // Whether a click on the picture may hand this link to the system: only
    // web pages (http, https) are opened.
    static bool isOpenableLink(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void on_pushButton_arrowLeft_clicked();
    void on_pushButton_arrowRight_clicked();
    void onDotPushButtonListWidgetClickedIndexChanged(int index);

private:
    static AdvertisingThread *advertisingThread();
    void setDots(int count);

    Ui::AdvertisementWidget *ui;
    int m_nNum = 0;
    QString m_strFilePath;
    QString m_strUrl;
};
