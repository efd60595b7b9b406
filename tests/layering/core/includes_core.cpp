// Layering probe, the control: a core/ file compiles with the headers of the
// core library it links, so the failing probes fail for the rule alone.
#include "transcode/core/decdethreadpool.h"

int layeringProbeControl()
{
    return 0;
}
