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
