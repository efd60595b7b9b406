/*
 * Implements the four label search strategies. Each one ignores the managers and the search type
 * it doesn't need and reads param as text. The keyword and initial searches match on label names,
 * the all search returns every label, and the resource-name search follows a stored resource
 * through its label relations.
 */
#include "medialib/store/labelsearchprocess.h"

#include "medialib/store/ilabelmanager.h"
#include "medialib/store/ireslabelrelationmanager.h"
#include "medialib/store/iresourcemanager.h"

ILabelPtrList LabelSearchProcessKeyword::searchLabels(IResourceManager *, ILabelManager *labels,
                                                      IResLabelRelationManager *, int,
                                                      const QVariant &param)
{
    // param is converted with QVariant::toString, so an int 5 searches for "5".
    return labels->labelsNameContains(param.toString());
}

ILabelPtrList LabelSearchProcessInitial::searchLabels(IResourceManager *, ILabelManager *labels,
                                                      IResLabelRelationManager *, int,
                                                      const QVariant &param)
{
    return labels->labelsNameStartsWith(param.toString());
}

ILabelPtrList LabelSearchProcessResName::searchLabels(IResourceManager *resources,
                                                      ILabelManager *labels,
                                                      IResLabelRelationManager *relations, int,
                                                      const QVariant &param)
{
    ILabelPtrList found;
    // The lookup is by stored path; a path that no row holds gives null and an empty result.
    const IResourcePtr resource = resources->resourceByPath(param.toString());
    if (!resource)
        return found;
    // The labels come back in the order the relation manager lists the relations.
    const IResLabelRelationPtrList related = relations->relationsByResId(resource->id());
    for (const IResLabelRelationPtr &relation : related) {
        ILabelPtr label = labels->labelById(relation->labelId());
        // A relation whose label row is gone would give a label with a fresh
        // id and no name; such a relation names no label any more.
        if (!label || label->id() != relation->labelId())
            continue;
        found.append(label);
    }
    return found;
}

// param is unused; every stored label is returned.
ILabelPtrList LabelSearchProcessAll::searchLabels(IResourceManager *, ILabelManager *labels,
                                                  IResLabelRelationManager *, int,
                                                  const QVariant &)
{
    return labels->allLabels();
}
