/*
 * Signal hub singleton; the entity pointer types are registered with Qt's meta-type system both
 * when the hub is built and from a startup hook run when the core application is created.
 */
#include "medialib/store/globalsignalmanager.h"

#include <QCoreApplication>

GlobalSignalManager *GlobalSignalManager::instance()
{
    static GlobalSignalManager *hub = nullptr;
    if (!hub)
        hub = new GlobalSignalManager;
    return hub;
}

GlobalSignalManager::GlobalSignalManager()
{
    // Registering here as well covers a hub made before a QCoreApplication exists, when the
    // startup hook has not yet run.
    registerMetaTypes();
}

void GlobalSignalManager::registerMetaTypes()
{
    qRegisterMetaType<IResourcePtr>("IResourcePtr");
    qRegisterMetaType<IResourcePtrList>("IResourcePtrList");
    qRegisterMetaType<ILabelPtr>("ILabelPtr");
    qRegisterMetaType<ILabelPtrList>("ILabelPtrList");
    qRegisterMetaType<IFolderPtr>("IFolderPtr");
    qRegisterMetaType<IFolderPtrList>("IFolderPtrList");
    qRegisterMetaType<IResLabelRelationPtr>("IResLabelRelationPtr");
    qRegisterMetaType<IResLabelRelationPtrList>("IResLabelRelationPtrList");
    qRegisterMetaType<IResFolderRelationPtr>("IResFolderRelationPtr");
    qRegisterMetaType<IResFolderRelationPtrList>("IResFolderRelationPtrList");
}

static void registerStoreMetaTypesAtStart()
{
    GlobalSignalManager::registerMetaTypes();
}
// Runs once the QCoreApplication is constructed, so the types are known even when no code has
// asked for the hub yet.
Q_COREAPP_STARTUP_FUNCTION(registerStoreMetaTypesAtStart)
