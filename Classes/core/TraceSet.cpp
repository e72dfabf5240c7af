/*
 * Allocates the five traces once at the sweep width and turns trace-slot codes into rows and peak
 * groups. The two use different orders.
 */
#include "TraceSet.h"

TraceSet::TraceSet(int valuesPerSweep)
{
    for (std::vector<float>& trace : traces)
        trace.assign(static_cast<std::size_t>(valuesPerSweep), 0.0f);
}

void TraceSet::reset()
{
    traceBins = 0;
    for (auto& group : peaks)
        for (PeakEntry& peak : group)
            peak = PeakEntry();
    tracesUpdated = false;
}

TraceSet::Trace TraceSet::rowOf(int kind)
{
    switch (kind) {
    case 2: return Decay;
    case 3: return Average;
    case 4: return MaxHold;
    case 5: return MinHold;
    default: return Raw;
    }
}

TraceSet::PeakGroup TraceSet::groupOf(int kind)
{
    // Code 3 (average) maps to group 2 here but to row 4 of `traces`.
    return kind >= 1 && kind <= 5 ? static_cast<PeakGroup>(kind - 1) : PeakRaw;
}
