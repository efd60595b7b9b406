#pragma once

// The program version: the crash report name, the window title, the update
// check and the progress panel all show this text.
#define LUMARET_VERSION "4.3.0"
