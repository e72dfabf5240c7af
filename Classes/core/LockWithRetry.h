#pragma once

#include <mutex>

// Takes `mutex` by trying it and, while it is busy, sleeping 100 microseconds
// (measured on the steady clock) before the next try. There is no time-out.
// Every mutex of the application's own code is taken this way; release it
// with a plain unlock.
void lockWithRetry(std::mutex& mutex);
