/*
 * Keeps a trace's capture lists and its revision consistent: clearing or replacing gives a new
 * revision, while dropping the oldest captures keeps it and counts them instead.
 */
#include "PowerTrace.h"

#include <algorithm>
#include <atomic>

namespace {

// One counter shared by every trace; fetch_add makes each revision handed out unique even across
// threads, starting at 1.
std::atomic<uint64_t> lastRevision{0};

template <typename T>
void dropFront(std::vector<T>& list, std::size_t count)
{
    // Clamped to the list's size, so a count larger than the list empties it.
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
}

} // namespace

void PowerTrace::clearLists()
{
    history.clear();
    processedHistory.clear();
    alpha.clear();
    rollingHistory.clear();
    processedRollingHistory.clear();
    markReplaced();
}

void PowerTrace::markReplaced()
{
    revision = lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
    droppedCaptures = 0;
}

void PowerTrace::dropOldestCaptures(std::size_t count)
{
    dropFront(history, count);
    dropFront(processedHistory, count);
    dropFront(alpha, count);
    droppedCaptures += count;
}
