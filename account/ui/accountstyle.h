#pragma once

#include <QString>

// Every style sheet of the resource folder ":/src/qss", joined in name order:
// the account dialogs set it on themselves.
QString accountStyleSheet();
