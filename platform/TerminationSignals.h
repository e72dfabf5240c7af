#pragma once
// SIGINT (Ctrl+C in the terminal), SIGTERM (kill, a session manager) and
// SIGHUP (a closed terminal) as requests to close the program the way its
// window's close button does.
//
// No handler is ever installed, so no code runs inside a signal: install()
// blocks the signals in the main thread before any other thread exists, so
// every thread the program or its libraries start inherits the mask, and the
// signals wait in a signalfd that the main loop reads with the window's
// events. Once the program closes, endOnNextSignal() unblocks them in the
// main thread, so a further signal ends the process at once through its
// default action, as users expect of a second Ctrl+C.
//
// A signal that the program was started with ignored (nohup, a background
// job of a non-interactive shell) is left alone and stays ignored.
class TerminationSignals {
public:
    // Blocks the signals in the calling thread and opens the signalfd. Call
    // it from main before anything starts a thread; calling it again does
    // nothing. False when the signalfd cannot be opened: the signals are then
    // unblocked again and keep their default action.
    static bool install();

    // Without waiting: true when one of the signals has arrived since the
    // last call (false without install()).
    static bool poll();

    // Unblocks the signals in the calling thread (the main thread): from now
    // on one of them ends the process at once, one already waiting included.
    static void endOnNextSignal();

    TerminationSignals() = delete;
};
