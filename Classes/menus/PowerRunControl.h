#pragma once

#include <cstdint>

// The power view's run button as a state machine over the acquisition state
// (AppState::powerRunState: 0 running, 1 paused, 2 single shot armed, 3
// single shot taken, which counts as armed). A short press toggles running
// and paused, or re-arms one acquisition in single shot; a one-second hold
// enters single shot from running or paused, or goes back to running from
// single shot, and the release after it starts what the new state needs.
// Unknown states are left alone.
class PowerRunControl {
public:
    // What the accessory is asked for.
    enum class Request {
        None,
        Pause,  // stop streaming
        Resume, // stream on with the settings it has
        Rearm,  // send the settings again: one acquisition
    };

    struct Step {
        int32_t state;         // the acquisition state afterwards
        Request request;       // to the accessory
        bool countsSingleShot; // one more single shot armed
    };

    // The release of a press shorter than the hold.
    static Step shortPress(int32_t state);
    // The hold firing while the finger is still down (asks nothing yet).
    static Step hold(int32_t state);
    // The release after the hold fired, in the state the hold left.
    static Step releaseAfterHold(int32_t state);
};
