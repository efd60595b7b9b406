/*
 * Declares the abstract label, whose id and name are read and set through slots, plus
 * shared-pointer and list aliases registered as meta-types so they can be held in QVariant.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// A named tag that resources can carry.
class ILabel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual QString id() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual QString name() const = 0;
};

typedef QSharedPointer<ILabel> ILabelPtr;
typedef QList<ILabelPtr> ILabelPtrList;
Q_DECLARE_METATYPE(ILabelPtr)
Q_DECLARE_METATYPE(ILabelPtrList)
