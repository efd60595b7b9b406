#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// A user folder (stored) or one of the views all, unclassified and dustbin
// (in memory only); type() gives the FolderType.
class IFolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual int type() const = 0;
    virtual QString id() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual QString name() const = 0;
};

typedef QSharedPointer<IFolder> IFolderPtr;
typedef QList<IFolderPtr> IFolderPtrList;
Q_DECLARE_METATYPE(IFolderPtr)
Q_DECLARE_METATYPE(IFolderPtrList)
