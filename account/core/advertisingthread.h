#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// One advertisement: the picture's file name and the link it stands for.
struct AdvertisingFile
{
    QString name;
    QString url;
};

// One advertisement position and the advertisement it shows now.
struct AdvertisingPosition
{
    QList<AdvertisingFile> files;
    int current = 0;
};

// The advertisement configuration: positions (numbered from 0), the rotation
// interval and the configuration's version text.
struct AdvertisingConfig
{
    QList<AdvertisingPosition> positions;
    int intervalSec = 5;
    QString version;
    // The built-in advertisements: their names are resource paths, used as
    // they are instead of under the cache folder.
    bool builtIn = false;
};
Q_DECLARE_METATYPE(AdvertisingConfig)

// Fetches the advertisement configuration ("advertisingConfigure.xml") from
// the content server's advertisement folder, keeps a copy of it and of the
// pictures in a cache folder, falls back to the built-in advertisements when
// neither server nor cache have any, and then announces every few seconds,
// per position, which picture to show.
//
// Nothing here waits on the network on the caller's thread: loadConfiguration
// only reads the cached copy (or takes the built-in advertisements); the
// server is asked from the thread itself, with a time-out, before the pictures
// are downloaded.
class AdvertisingThread : public QThread
{
    Q_OBJECT
public:
    explicit AdvertisingThread(QObject *parent = nullptr);
    ~AdvertisingThread() override;

    void setEnglish(bool english);
    bool isEnglish() const;
    // URL of the advertisement folder on the content server, with its
    // trailing slash ("<server>/ad/").
    void setBaseUrl(const QString &url);
    QString baseUrl() const;
    // Folder of the configuration copy and the downloaded pictures.
    void setCacheDir(const QString &dir);
    QString cacheDir() const;
    // Time allowed for one request (configuration or picture), in ms.
    void setNetworkTimeout(int ms);
    int networkTimeout() const;

    // Makes a configuration current without touching the network: the cached
    // copy when it can be read, else the built-in advertisements. The server
    // is asked once the thread runs (see startRotation).
    void loadConfiguration();
    // Starts the thread: it asks the server for a newer configuration,
    // downloads the pictures and then rotates the advertisements.
    void startRotation();
    // Ends the rotation and waits for the thread (at most the network time-out).
    void stopRotation();

    AdvertisingConfig advertisingConfig() const;
    // Shows advertisement `index` (clamped) of position nNum now.
    void showAdvertisement(int nNum, int index);
    // Moves position nNum by delta advertisements, wrapping around.
    void stepAdvertisement(int nNum, int delta);
    // Where the picture of an advertisement is read from.
    QString picturePath(const QString &name) const;

    // Asks the server for the configuration, waiting at most the network
    // time-out on the calling thread. A new version replaces the current
    // configuration and the cached copy; an empty, failed or unusable reply
    // keeps the current one. Returns true when the server's configuration
    // (new or the same version as the cache) is current afterwards.
    bool fetchConfiguration();
    // Downloads the pictures of the current configuration that are not in
    // the cache yet, one after the other.
    void downloadPictures();

    // Reads a configuration document for one language. False when the text
    // is not XML or its document element is not "Root". hasVersion tells
    // whether a "version" element with a "value" was found.
    static bool parseConfiguration(const QByteArray &xml, bool english, AdvertisingConfig &config,
                                   bool *hasVersion = nullptr);
    static AdvertisingConfig builtInConfiguration(bool english);
    // A picture name from the configuration is used only when it is a plain
    // file name that is none of the program's own files
    // (AccountProtocol::isSafeCacheName).
    static bool isSafePictureName(const QString &name);
    // Whether picture bytes announce a size the program will decode: the
    // header is read, the picture is not.
    static bool isAcceptablePicture(const QByteArray &bytes);

signals:
    void beginUpdataAdvertising();
    void endUpdataAdvertising();
    void haveUpdataSignal(QString strFilePath, QString strUrl, int nNum);

protected:
    void run() override;

private:
    QString readCachedVersion() const;
    bool readCachedConfiguration();
    bool downloadPicture(const QString &baseUrl, const QString &name);
    QByteArray httpGet(const QString &url, qint64 maxBytes, bool *ok) const;
    void rotate(bool advance);
    // Shows the advertisement choose picks for a position (restarting the
    // rotation's count); nothing for an unknown or empty position.
    void selectAdvertisement(int nNum, const std::function<int(const AdvertisingPosition &)> &choose);
    void setConfiguration(const AdvertisingConfig &config);
    QString configurationCachePath() const;

    mutable QMutex m_mutex;        // base URL, cache folder, language, time-out
    mutable QMutex m_indexMutex;   // the configuration and its current indexes
    QMutex m_counterMutex;         // elapsed
    QString m_baseUrl;
    QString m_cacheDir;
    bool m_english = false;
    int m_timeoutMs = 4000;
    AdvertisingConfig m_config;
    qint64 m_elapsedMs = 0;
    std::atomic<bool> m_keepRunning{false};
};
