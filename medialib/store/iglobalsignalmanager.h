/*
 * Declares the change hub as a QObject with signals only and no state. Each signal carries a list,
 * one object with a value, or a count.
 */
#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/ilabel.h"
#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/ireslabelrelation.h"
#include "medialib/store/iresource.h"

#include <QObject>

// The store's change hub: every part that changes the library announces the
// change here; the facade listens to all of it and re-announces it.
class IGlobalSignalManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // These names are in the past tense; IExplorer re-emits each one under a name ending in Add or
    // Remove, with the same parameters.
    void resourceAdded(IResourcePtrList resList);
    void resourceRemoved(IResourcePtrList resList);
    void resourceNameChanged(IResourcePtr res, QString sName);
    void resourceAvailableChanged(IResourcePtr res, bool available);
    void resourceDeleteStateChanged(IResourcePtr res, bool b);
    void resourceToDustbin(IResourcePtrList resList);
    void resourceFromDustbin(IResourcePtrList resList);
    void labelAdded(ILabelPtrList labelList);
    void labelRemoved(ILabelPtrList labelList);
    void labelNameChanged(ILabelPtr label, QString sName);
    void resLabelRelationAdded(IResLabelRelationPtrList relationList);
    void resLabelRelationRemoved(IResLabelRelationPtrList relationList);
    void folderAdded(IFolderPtrList folderList);
    void folderRemoved(IFolderPtrList folderList);
    void folderNameChanged(IFolderPtr folder, QString sName);
    void resFolderRelationAdded(IResFolderRelationPtrList relationList);
    void resFolderRelationRemoved(IResFolderRelationPtrList relationList);
    // Selection changes go through the hub as well as changes to the stored library.
    void resSelectChanged(IResourcePtrList resList);
    void folderSelectChanged(IFolderPtrList folderList);
    // The import-progress signals carry a qulonglong count rather than objects.
    void resourceAddBegin(qulonglong resCount);
    void resourceAdding(qulonglong resCount);
    void resourceAddFinished(qulonglong resCount);
};
