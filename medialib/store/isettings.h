#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the media library remembers between runs: the current library, the
// recently used libraries and the page's search codes and sort order.
class ISettings : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void sortTypeChanged(int type);

public slots:
    virtual QVariant value(const QString &key) = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void createLibrary(const QString &folder, const QString &name) = 0;
    virtual QString resourceDbPath() = 0;
    virtual QString resourceDbFolder() = 0;
    virtual QString resourceThumbnailFolder() = 0;
    virtual QList<int> searchTypeList(const QList<int> &defaultValue) = 0;
    virtual void setSearchTypeList(const QList<int> &types) = 0;
    virtual int sortType(int defaultValue) = 0;
    virtual void setSortType(int type) = 0;
    virtual QStringList recentlyDbPathList() = 0;
    virtual void setRecentlyDbPathList(const QStringList &paths) = 0;
};
