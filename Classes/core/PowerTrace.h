#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RollingSamples.h"

// A power trace: the captured sample blocks and the vertex lists the power
// layers build from them. The live history is guarded by
// AppState::powerMutex.
//
// Whoever draws the vertex lists may keep GPU copies of them. It tells them
// apart by `revision`, which changes (to a value never used before) whenever
// the lists are emptied or replaced, and by `droppedCaptures`, the number of
// captures ever removed from the front: capture L of processedHistory is
// the (droppedCaptures + L)-th since the last change of revision. Appending
// at the end and dropOldestCaptures keep the revision.
struct PowerTrace {
    std::vector<std::vector<float>> history;          // captures, oldest first, dBm
    std::vector<std::vector<float>> processedHistory; // vertex lists per capture: (x points, y dBm) pairs
    std::vector<float> alpha;                         // opacity per processed capture
    RollingSamples rollingHistory;                    // live samples, oldest first
    std::vector<float> processedRollingHistory;       // (x points, y dBm) pairs
    bool needsProcessing = false;                     // raised when samples are appended
    uint64_t revision = 0;
    uint64_t droppedCaptures = 0;

    // Empties the five lists; a new revision.
    void clearLists();
    // A new revision, for a caller that rewrote the lists in place.
    void markReplaced();
    // Removes the `count` oldest captures from history, processedHistory and
    // alpha together (each list as far as it reaches).
    void dropOldestCaptures(std::size_t count);
};
