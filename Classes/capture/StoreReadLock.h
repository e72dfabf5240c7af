#pragma once

#include <atomic>
#include <mutex>

// The lock a read of a capture store takes (HistoryStore): the reads' own
// mutex while the store's recorder reads apart from its writes
// (HistoryRecorder::readsApart: the live database, whose reads go through
// a connection of their own, LiveReadSide, and whose writer must never
// hold up a read), else the store's own mutex, counted in `waiting` while
// it is awaited, as every other call of the store takes it. Whoever changes
// the recorder, or whether it reads apart, holds both: a lock taken while
// that changed is let go and taken again.
class StoreReadLock {
public:
    StoreReadLock(std::mutex& storeMutex, std::mutex& readMutex, const std::atomic<bool>& readsApart,
                  std::atomic<int>& waiting);
    ~StoreReadLock();
    StoreReadLock(const StoreReadLock&) = delete;
    StoreReadLock& operator=(const StoreReadLock&) = delete;

private:
    std::mutex* held_ = nullptr;
};
