#pragma once

// The start-up login gate run by DecodeOperator::loginGate: silent re-login
// with the saved account (at most 3000 ms), else the login dialog. It needs
// the account manager and the login dialog, which sit above the state object,
// so start-up installs it.
bool startupLoginGate();
void installStartupLoginGate();
