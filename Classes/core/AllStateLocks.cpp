/*
 * Members construct in declaration order (sweep, access points, power) and destruct in reverse.
 */
#include "AllStateLocks.h"

#include "AppState.h"

AllStateLocks::AllStateLocks(AppState& state)
    : _sweep(state.sweepMutex)
    , _accessPoints(state.accessPointMutex)
    , _power(state.powerMutex)
{
}
