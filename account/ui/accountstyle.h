#pragma once

#include <QString>

// Every style sheet of the resource folder ":/src/qss", joined in name order:
// the account dialogs set it on themselves.
QString accountStyleSheet();

class QWidget;

// Makes every line edit of the dialog at least as wide as its placeholder
// text needs (the hint must be read whole); call once the dialog has its
// texts and style sheet.
void widenForPlaceholders(QWidget *dialog);
