// Layering probe: a core/ file that includes a ui/ header must not compile.
#include "transcode/ui/decodeoperatorwidget.h"
