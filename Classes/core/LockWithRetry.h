#pragma once

#include <mutex>

// Takes `mutex` by trying it and, while it is busy, sleeping 100 microseconds
// (measured on the steady clock) before the next try. There is no time-out.
// The mutexes of the application's shared state are taken this way (their
// order is in docs/architecture.md), and released with a plain unlock; a
// small mutex held briefly, under which nothing else is taken, may be
// taken plainly.
void lockWithRetry(std::mutex& mutex);
