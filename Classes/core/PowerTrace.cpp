#include "PowerTrace.h"

void PowerTrace::clearLists()
{
    history.clear();
    processedHistory.clear();
    alpha.clear();
    rollingHistory.clear();
    processedRollingHistory.clear();
}
