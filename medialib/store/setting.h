#pragma once

#include "medialib/store/isettings.h"

#include <QByteArray>

class QSettings;

class Setting : public ISettings
{
    Q_OBJECT
public:
    // The one object, made on first use with the application's organisation
    // and application names of that moment.
    static Setting *instance();

    QVariant value(const QString &key) override;
    void setValue(const QString &key, const QVariant &value) override;
    void createLibrary(const QString &folder, const QString &name) override;
    QString resourceDbPath() override;
    QString resourceDbFolder() override;
    QString resourceThumbnailFolder() override;
    QList<int> searchTypeList(const QList<int> &defaultValue) override;
    void setSearchTypeList(const QList<int> &types) override;
    int sortType(int defaultValue) override;
    void setSortType(int type) override;
    QStringList recentlyDbPathList() override;
    void setRecentlyDbPathList(const QStringList &paths) override;

    // Makes path the current database and moves it to the front of the
    // recent list.
    void setResourceDbPath(const QString &path);

    // The stored form of the recent list: a QDataStream of a signed 32-bit
    // count followed by the strings.
    static QByteArray encodePathList(const QStringList &paths);
    // Reads that form. A count that is negative gives an empty list; a count
    // larger than what follows, or damaged data, gives the strings that could
    // be read before the damage.
    static QStringList decodePathList(const QByteArray &bytes);

private:
    Setting();

    QSettings *m_settings;
};
