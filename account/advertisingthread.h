#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

class QNetworkAccessManager;

// The advertisement thread. For now it keeps its settings and announces
// nothing: downloading and rotating the advertisements come later.
class AdvertisingThread : public QThread
{
    Q_OBJECT
public:
    explicit AdvertisingThread(QObject *parent = nullptr);
    ~AdvertisingThread() override;

    void setEnglish(bool english);
    bool isEnglish() const;
    void setBaseUrl(const QString &url);
    QString baseUrl() const;
    void setCacheDir(const QString &dir);
    QString cacheDir() const;

    // Returns at once; never waits on the network.
    void loadConfiguration();
    // Starts nothing yet.
    void startRotation();

signals:
    void haveUpdataSignal(QString strFilePath, QString strUrl, int nNum);

protected:
    void run() override;

private:
    mutable QMutex m_mutex;
    QNetworkAccessManager *m_manager = nullptr;
    bool m_english = false;
    QString m_baseUrl;
    QString m_cacheDir;
};
