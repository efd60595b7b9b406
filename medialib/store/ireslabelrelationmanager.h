#pragma once

#include "medialib/store/ireslabelrelation.h"

#include <QObject>
#include <QStringList>

// The rows of "resLabelRelationMananger"; each pair is kept once.
class IResLabelRelationManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Null when the pair is stored already or the insert fails.
    virtual IResLabelRelationPtr addRelation(const QString &resId, const QString &labelId,
                                             QString &error) = 0;
    virtual bool removeRelations(const QStringList &relationIds, QString &error) = 0;
    virtual int relationCount() = 0;
    virtual IResLabelRelationPtr relationAt(int row) = 0;
    virtual IResLabelRelationPtr relationById(const QString &relationId) = 0;
    virtual IResLabelRelationPtrList relationsByResId(const QString &resId) = 0;
    virtual IResLabelRelationPtrList relationsByLabelId(const QString &labelId) = 0;
    virtual IResLabelRelationPtrList allRelations() = 0;
    virtual bool createTableIfMissing(QString &error) = 0;
};
