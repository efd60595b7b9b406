/*
 * Registers the compiled-in resource collection on the first call only.
 */
#include "src/lumaretresources.h"

#include <QtCore/qglobal.h>

static void initCollection()
{
    Q_INIT_RESOURCE(lumaret_resources);
}

void lumaretInitResources()
{
    static bool done = false;
    if (!done) {
        done = true;
        initCollection();
    }
}
