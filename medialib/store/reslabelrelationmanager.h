/*
 * Declares the label relation manager: a single-pair add that refuses an existing pair, removal of
 * many relations by id, and lookup by label id, all on the shared relation-table base.
 */
#pragma once

#include "medialib/store/ireslabelrelationmanager.h"
#include "medialib/store/relationmanager.h"
#include "medialib/store/reslabelrelation.h"

class ResLabelRelationManager
    : public RelationManager<IResLabelRelationManager, ResLabelRelation, IResLabelRelationPtr>
{
    Q_OBJECT
public:
    ResLabelRelationManager();

    IResLabelRelationPtr addRelation(const QString &resId, const QString &labelId,
                                     QString &error) override;
    bool removeRelations(const QStringList &relationIds, QString &error) override;
    IResLabelRelationPtrList relationsByLabelId(const QString &labelId) override;
};
