#pragma once

#include "medialib/store/ilabel.h"

#include <QVariant>

class IResourceManager;
class ILabelManager;
class IResLabelRelationManager;

// Label searches, chosen by LabelSearchType (0 keyword, 1 initial, 2 the
// labels of the resource stored under a path, 3 all).
class LabelSearchProcess
{
public:
    virtual ~LabelSearchProcess() = default;
    virtual ILabelPtrList searchLabels(IResourceManager *resources, ILabelManager *labels,
                                       IResLabelRelationManager *relations, int searchType,
                                       const QVariant &param) = 0;
};

class LabelSearchProcessKeyword : public LabelSearchProcess
{
public:
    ILabelPtrList searchLabels(IResourceManager *resources, ILabelManager *labels,
                               IResLabelRelationManager *relations, int searchType,
                               const QVariant &param) override;
};

class LabelSearchProcessInitial : public LabelSearchProcess
{
public:
    ILabelPtrList searchLabels(IResourceManager *resources, ILabelManager *labels,
                               IResLabelRelationManager *relations, int searchType,
                               const QVariant &param) override;
};

// The labels of the resource stored under the path given, in the order of
// its relations; relations whose label row is gone are skipped.
class LabelSearchProcessResName : public LabelSearchProcess
{
public:
    ILabelPtrList searchLabels(IResourceManager *resources, ILabelManager *labels,
                               IResLabelRelationManager *relations, int searchType,
                               const QVariant &param) override;
};

class LabelSearchProcessAll : public LabelSearchProcess
{
public:
    ILabelPtrList searchLabels(IResourceManager *resources, ILabelManager *labels,
                               IResLabelRelationManager *relations, int searchType,
                               const QVariant &param) override;
};
