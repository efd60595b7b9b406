#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

template <typename T>
class QFutureWatcher;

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

    // The picture of a path, decoded only when its header announces at most
    // 4096 x 4096 pixels (SafePicture); null when refused or unreadable.
    static QImage decodePicture(const QString &path);
    // A picture is being decoded (off the GUI thread) for the current path.
    bool isLoadingPicture() const { return m_loading > 0; }
    // The decoded picture of the current path; null when refused or unreadable.
    QImage picture() const { return m_picture; }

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
    void loadPicture();

    Ui::AdvertisementWidget *ui;
    int m_nNum = 0;
    QString m_strFilePath;
    QString m_strUrl;
    QImage m_picture;
    int m_loading = 0;
};
