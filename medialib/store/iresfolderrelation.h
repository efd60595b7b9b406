/*
 * Declares the abstract record that places one resource in one folder, read through its relation,
 * resource and folder ids, plus shared-pointer and list aliases registered as meta-types for
 * QVariant use.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// A resource placed in a folder.
class IResFolderRelation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual QString relationId() const = 0;
    virtual QString resId() const = 0;
    virtual QString folderId() const = 0;
};

typedef QSharedPointer<IResFolderRelation> IResFolderRelationPtr;
typedef QList<IResFolderRelationPtr> IResFolderRelationPtrList;
Q_DECLARE_METATYPE(IResFolderRelationPtr)
Q_DECLARE_METATYPE(IResFolderRelationPtrList)
