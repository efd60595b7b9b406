#include "medialib/store/storeheap.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void StoreHeap::prepare()
{
#ifdef M_MXFAST
    // 0: no block size is kept in a fast list.
    mallopt(M_MXFAST, 0);
#endif
}
