/*
 * Declares the abstract record that gives one label to one resource, read through its relation,
 * resource and label ids, plus shared-pointer and list aliases registered as meta-types for
 * QVariant use.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// A resource carrying a label.
class IResLabelRelation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual QString relationId() const = 0;
    virtual QString resId() const = 0;
    virtual QString labelId() const = 0;
};

typedef QSharedPointer<IResLabelRelation> IResLabelRelationPtr;
typedef QList<IResLabelRelationPtr> IResLabelRelationPtrList;
Q_DECLARE_METATYPE(IResLabelRelationPtr)
Q_DECLARE_METATYPE(IResLabelRelationPtrList)
