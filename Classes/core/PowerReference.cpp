/*
 * Returns a reference trace to empty: lists cleared with a new revision, no scale chosen.
 */
#include "PowerReference.h"

void PowerReference::reset()
{
    clearLists();
    maxRollPointsNeeded = 0;
    timeScaleIndex = -1;
    amplitudeScaleIndex = -1;
    isValid = false;
}
