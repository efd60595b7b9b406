#pragma once

#include <QString>

// Shows the message of an account-service result code in an information box
// and tells whether the code means success (0, 5, 10 and 24).
bool showServerErrorCode(int code);
// The message of a code; empty for the codes that show nothing.
QString serverErrorMessage(int code);
