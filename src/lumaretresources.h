#pragma once

// Registers the compiled-in resource collection (":/src/..."). The resources
// live in a static library, so every program and test that reads them calls
// this once before the first access.
void lumaretInitResources();
