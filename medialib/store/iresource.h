/*
 * Declares the abstract view of one catalogued file, whose identity, descriptive data and deletion
 * flag are read, and in part set, through slots. Shared-pointer and list aliases are registered as
 * meta-types so resources and lists of them can be held in QVariant.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPixmap>
#include <QSharedPointer>
#include <QSize>
#include <QString>

// One catalogued media or office file.
class IResource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual QString id() const = 0;
    virtual bool isAvailable() const = 0;
    virtual void refresh() = 0;
    virtual QString featureCode() const = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual void setDelete(bool isDelete) = 0;
    virtual bool isDelete() const = 0;
    // Returned as a plain int; the ResourceType enum names its values.
    virtual int type() const = 0;
    virtual QString path() const = 0;
    virtual QPixmap thumbnail() const = 0;
    virtual QString thumbnailPath() const = 0;
    virtual QSize resolution() const = 0;
    virtual qint64 fileSize() const = 0;
    virtual QDateTime addDate() const = 0;
    virtual QString suffix() const = 0;
};

typedef QSharedPointer<IResource> IResourcePtr;
typedef QList<IResourcePtr> IResourcePtrList;
Q_DECLARE_METATYPE(IResourcePtr)
Q_DECLARE_METATYPE(IResourcePtrList)
