#pragma once

#include "medialib/store/iexplorer.h"

#include <QObject>
#include <QStringList>

// Records every signal of the facade in order, as text such as
// "resourceAdd [id1,id2]", "resFolderRelationAdd [rel1]" or
// "resourceAdding 2". Relation lists carry relation ids.
class ExplorerRecorder : public QObject
{
    Q_OBJECT
public:
    explicit ExplorerRecorder(IExplorer *explorer, QObject *parent = nullptr);

    QStringList events;
    // Only the signal names, in order.
    QStringList names() const;
    // The relations carried by the recorded relation signals, in order.
    IResFolderRelationPtrList folderRelations;
    IResLabelRelationPtrList labelRelations;

    void clear();
};
