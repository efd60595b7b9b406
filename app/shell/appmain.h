#pragma once

#include <QString>

class QTranslator;

// The whole life of the process, split so tests can drive the steps after the
// application object exists.

// Builds the single-application object; when another instance runs, writes
// the warning and returns 0; otherwise runs start-up and the event loop.
int appMain(int &argc, char **argv);

// Start-up on the existing application object: state, translation, style
// sheets, crash report, update check, login gate, main window, event loop.
// Returns the exit code (0 when the login dialog was closed).
int runStartup();

// The application style sheet: every "*.qss" under ":/src/qss" in name order
// (case ignored), joined with nothing in between.
QString joinedStyleSheet();

// Loads and installs the English translation when the language setting asks
// for it; returns true when it was installed.
bool installTranslation(QTranslator &translator);

// Loads and installs Qt's own Chinese translation (standard buttons, file
// dialogs) unless the language setting asks for English; returns true when it
// was installed. Needs Qt's translation files (Debian qttranslations5-l10n).
bool installQtTranslation(QTranslator &translator);

// Start-up's translation set-up: both of the above on the two translators,
// which must live as long as the application.
void setUpTranslations(QTranslator &own, QTranslator &qt);

// Starts the updater when the server announces a newer version or a
// downloaded update waits. Returns true when a start was requested.
bool startPendingUpdate();
