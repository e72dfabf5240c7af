/*
 * Maps each run-button event to the next acquisition state, the request for the accessory and
 * whether a single shot is counted, as three pure switches; unknown states pass through unchanged.
 */
#include "PowerRunControl.h"

PowerRunControl::Step PowerRunControl::shortPress(int32_t state)
{
    switch (state) {
    case 0:
        return {1, Request::Pause, false};
    case 1:
        return {0, Request::Resume, false};
    case 2:
    case 3:
        // Taken (3) re-arms exactly like armed (2): the state goes back to 2, the settings are
        // sent again and one more single shot is counted.
        return {2, Request::Rearm, true};
    default:
        return {state, Request::None, false};
    }
}

PowerRunControl::Step PowerRunControl::hold(int32_t state)
{
    switch (state) {
    case 0:
    case 1:
        // The hold counts the single shot at once but asks nothing; its release in state 2 then
        // sends Rearm without counting again.
        return {2, Request::None, true};
    case 2:
    case 3:
        return {0, Request::None, false};
    default:
        return {state, Request::None, false};
    }
}

PowerRunControl::Step PowerRunControl::releaseAfterHold(int32_t state)
{
    switch (state) {
    case 0:
        return {0, Request::Resume, false};
    case 1:
        return {1, Request::Pause, false};
    case 2:
    case 3:
        return {2, Request::Rearm, false};
    default:
        return {state, Request::None, false};
    }
}
