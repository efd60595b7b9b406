#include "tests/support/mediawriter.h"
