/*
 * A resource-to-label relation entity that exposes its stored other id as labelId.
 */
#pragma once

#include "medialib/store/ireslabelrelation.h"
#include "medialib/store/relationentity.h"

class ResLabelRelation : public RelationEntity<IResLabelRelation>
{
    Q_OBJECT
public:
    ResLabelRelation();

    QString labelId() const override;
};
