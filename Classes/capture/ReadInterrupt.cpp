#include "ReadInterrupt.h"

#include <sqlite3.h>

namespace {

// Virtual-machine steps between two looks at the flag: a few microseconds
// of work.
constexpr int kStepsBetweenLooks = 1000;

} // namespace

ReadInterrupt::~ReadInterrupt()
{
    detach();
}

void ReadInterrupt::raise()
{
    raised_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    // Ends what runs now, including steps that never return to the
    // progress handler (a count walks the whole table in one step).
    if (connection_)
        sqlite3_interrupt(connection_);
}

void ReadInterrupt::attach(sqlite3* connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = connection;
    if (connection_)
        sqlite3_progress_handler(connection_, kStepsBetweenLooks, &ReadInterrupt::progress, this);
}

void ReadInterrupt::detach()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection_)
        sqlite3_progress_handler(connection_, 0, nullptr, nullptr);
    connection_ = nullptr;
}

int ReadInterrupt::progress(void* self)
{
    return static_cast<ReadInterrupt*>(self)->raised() ? 1 : 0;
}
