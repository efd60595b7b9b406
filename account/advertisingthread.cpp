/*
 * Keeps the advertisement settings (language, base URL, cache folder) behind one mutex, so they
 * can be set and read from any thread. The network manager is parented to the thread object and
 * goes with it.
 */
#include "account/advertisingthread.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>

AdvertisingThread::AdvertisingThread(QObject *parent)
    : QThread(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

AdvertisingThread::~AdvertisingThread()
{
    // The running thread is asked to stop and waited for before the QThread base is destroyed,
    // because Qt does not allow a running QThread to be destroyed.
    if (isRunning()) {
        requestInterruption();
        wait();
    }
}

void AdvertisingThread::setEnglish(bool english)
{
    QMutexLocker lock(&m_mutex);
    m_english = english;
}

bool AdvertisingThread::isEnglish() const
{
    QMutexLocker lock(&m_mutex);
    return m_english;
}

void AdvertisingThread::setBaseUrl(const QString &url)
{
    QMutexLocker lock(&m_mutex);
    if (m_baseUrl != url)
        m_baseUrl = url;
}

QString AdvertisingThread::baseUrl() const
{
    QMutexLocker lock(&m_mutex);
    return m_baseUrl;
}

void AdvertisingThread::setCacheDir(const QString &dir)
{
    QMutexLocker lock(&m_mutex);
    if (m_cacheDir != dir)
        m_cacheDir = dir;
}

QString AdvertisingThread::cacheDir() const
{
    QMutexLocker lock(&m_mutex);
    return m_cacheDir;
}

void AdvertisingThread::loadConfiguration()
{
}

void AdvertisingThread::startRotation()
{
}

void AdvertisingThread::run()
{
}
