#pragma once

#include "medialib/store/iglobalsignalmanager.h"

class GlobalSignalManager : public IGlobalSignalManager
{
    Q_OBJECT
public:
    // The one hub, made on first use (GUI thread) and never deleted.
    static GlobalSignalManager *instance();

    // Registers the entity pointer and list types under their own names, so
    // that queued connections and QVariant can carry them. Safe to call again.
    static void registerMetaTypes();

private:
    GlobalSignalManager();
};
