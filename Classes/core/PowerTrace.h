#pragma once

#include <vector>

#include "RollingSamples.h"

// A power trace: the captured sample blocks and the vertex lists the power
// layers build from them. The live history is guarded by
// AppState::powerMutex.
struct PowerTrace {
    std::vector<std::vector<float>> history;          // captures, oldest first, dBm
    std::vector<std::vector<float>> processedHistory; // vertex lists per capture
    std::vector<float> alpha;                         // opacity per processed capture
    RollingSamples rollingHistory;                    // live samples, oldest first
    std::vector<float> processedRollingHistory;
    bool needsProcessing = false;                     // raised when samples are appended

    // Empties the five lists.
    void clearLists();
};
