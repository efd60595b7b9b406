// Layering probe: a core/ file that includes the state object must not compile.
#include "app/state/decodeoperator.h"
