#pragma once

class AppState;

// Default settings and description and no captured data, set under the
// data locks.
void resetSettingsAndCapture(AppState* state);

// Puts the process-wide application state back to what a fresh connection
// finds: default settings and description, no captured data, nothing
// connected, running, reporting or logging, and the live database and the
// data log file closed. Shared by the parser's and the demo replay's
// fixtures.
void resetConnectionState(AppState* state);
