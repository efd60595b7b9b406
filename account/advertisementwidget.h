#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

// Shows one advertisement picture with its link. The dot indicator and the
// arrow buttons come with the advertisement rotation.
class AdvertisementWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AdvertisementWidget(QWidget *parent = nullptr);

    void setAdvertisement(QString filePath, QString url);
    QString filePath() const { return m_filePath; }
    QString url() const { return m_url; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();

    QLabel *m_picture = nullptr;
    QPixmap m_pixmap;
    QString m_filePath;
    QString m_url;
};
