#include "PeakTable.h"

void PeakTable::reset()
{
    *this = PeakTable();
}
