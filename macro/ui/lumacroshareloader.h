#pragma once

#include "macro/webshare/lumacrowebshare.h"

class QWidget;

// Makes the macro page's sharing view from its module, loading the module
// (and with it the web engine) on the first call. Null when the module cannot
// be loaded.
QWidget *createMacroShareView(QWidget *parent, const LuMacroShareHooks &hooks);
