#pragma once

// Whether an import runs on the GUI thread right now. The import repaints the
// window from inside the store call, so actions that would open, create,
// import or delete must not start meanwhile: they would act on the library
// under the running import.
namespace ImportState {

bool running();
void begin();
void end();

} // namespace ImportState
